// The windows as the session's logic sees them: the login window answers for
// both, showing most things in the transfer window.

#include <QPersistentModelIndex>

#include "controls/DirTree.h"
#include "platform/AnsiText.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

void TForm1::Log(const std::string& line) { TransferForm.AddLog(line); }

void TForm1::ShowStatus(const std::string& text) { TransferForm.StatusBar1->SetPanelText(1, platform::FromAnsi(text)); }

// Both status bars get the same text in panel 1, the login window's and the transfer window's,
// while ShowStatus writes the transfer window's alone.
void TForm1::ShowConnected(bool connected) {
  const char* text = connected ? "Connected" : "Not Connected";
  StatusBar1->SetPanelText(1, text);
  TransferForm.StatusBar1->SetPanelText(1, text);
}

// An error shows twice: in panel 3 of the transfer window's status bar and in its Edit1 box.
void TForm1::ShowError(const std::string& message) {
  const QString text = platform::FromAnsi(message);
  TransferForm.StatusBar1->SetPanelText(3, text);
  TransferForm.Edit1->setText(text);
}

void TForm1::ShowProgress(int percent) { TransferForm.ProgressBar1->setValue(percent); }

void TForm1::SetTitle(const std::string& title) { TransferForm.setWindowTitle(platform::FromAnsi(title)); }

void TForm1::BringToFront() { TransferForm.BringToFront(); }

void TForm1::RestoreCursor() { RestoreNormalCursor(); }

// The fields are built in this order, and the last is true only when RadioGroup1's first item is
// chosen.
session::UserChoices TForm1::Choices() const {
  return {HostNameEdit->text().toStdString(), InitialDirEdit->text().toStdString(), ForceLowerCB->isChecked(),
          AutoDirCB->isChecked(), TransferForm.RadioGroup1->ItemIndex() == 0};
}

std::string TForm1::RemoteFolder() const { return RemotePathOfSelection(TransferForm); }

std::string TForm1::LocalFolder() const { return TransferForm.LocalDirTree->GetSelectedPath(); }

// Only the list's top-level rows are compared, by exact name.
bool TForm1::RemoteFileListed(const std::string& name) const {
  const QTreeWidget* list = TransferForm.RemoteListView;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (RemoteName(list->topLevelItem(i)) == name) return true;
  return false;
}

std::function<void()> TForm1::ListAgainLater() {
  // A persistent index follows its node while the tree changes, so the later call relists that
  // folder, or does nothing once it is gone.
  const QPersistentModelIndex folder = TransferForm.RemoteTreeView->currentIndex();
  return [this, folder] {
    if (folder.isValid()) TransferForm.RemoteTreeViewChange(TransferForm.RemoteTreeView->itemFromIndex(folder));
  };
}

// The local list is filled again from the folder the local tree selects.
void TForm1::LocalFilesChanged() { FillLocalList(TransferForm.LocalListView, TransferForm.LocalDirTree); }
