// The transfer queue's runs. A run takes FileQueue's entries from the last to
// the first. Each transfer's end reaches the dispatcher, which starts the next
// file inside the blocking call of the previous one; a file that starts no
// transfer (answered No, or unsafe to write) is passed over here, in a loop.

#include <QPersistentModelIndex>
#include <QScopeGuard>

#include <algorithm>
#include <charconv>

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "session/LocalNames.h"
#include "session/LoginForm.h"
#include "transfer/Katalogstyrning.h"
#include "transfer/Transferunit.h"

namespace {

// "?" when nothing is selected in the local tree, empty for a node not loaded yet.
bool IsFolderPath(const std::string& path) { return !path.empty() && path != "?"; }

}  // namespace

void TForm1::UploadAll() {
  FtpClient1->SetHostDirName(RemotePathOfSelection(TransferForm));
  FtpClient1->Cwd();
  SetChosenType();
  QueueCount = static_cast<int>(FileQueue.size());
  UploadNext();
}

void TForm1::UploadNext() {
  const QPersistentModelIndex remoteFolder = TransferForm.RemoteTreeView->currentIndex();
  while (TakeQueuedFile() && !UploadQueuedFile()) {
  }
  EndTransfer();
  // The folder is listed again, showing what arrived.
  if (remoteFolder.isValid()) TransferForm.RemoteTreeViewChange(TransferForm.RemoteTreeView->itemFromIndex(remoteFolder));
}

bool TForm1::UploadQueuedFile() {
  const std::string& entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  const std::string name = session::FileNamePart(entry);
  FtpClient1->SetHostFileName(ForceLowerCB->isChecked() ? platform::AnsiLowerCase(name) : name);
  FtpClient1->SetLocalFileName(entry);
  TransferForm.AddLog("put " + entry + " " + FtpClient1->HostFileName());
  State.ProgressTicks = 0;
  TransferForm.StatusBar1->SetPanelText(1, platform::FromAnsi("Uploading : " + entry));
  const QString caption = platform::FromAnsi(name);
  for (int i = 0; i < TransferForm.LocalListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = TransferForm.LocalListView->topLevelItem(i);
    if (item->text(0) != caption) continue;
    const std::string size = item->text(1).toStdString();
    std::from_chars(size.data(), size.data() + size.size(), State.TransferSize);
  }
  State.TransferActive = true;
  if (!RemoteFileListed(FtpClient1->HostFileName()))
    FtpClient1->Put();
  else if (platform::ConfirmYesNo("File allready exists, do you whant to append upload ? "))
    FtpClient1->Append();
  else
    return false;
  return true;
}

void TForm1::DownloadAll() {
  QueueCount = 0;
  if (!IsFolderPath(TransferForm.LocalDirTree->GetSelectedPath())) {
    platform::ShowMessage("Select a folder in the local tree to download into.");
    return;
  }
  // However the run ends, the local list shows what arrived, and only that.
  const auto refill = qScopeGuard([this] { FillLocalList(TransferForm.LocalListView, TransferForm.LocalDirTree); });
  SetChosenType();
  QueueCount = static_cast<int>(FileQueue.size());
  TransferForm.AddLog("Filenames count: " + std::to_string(QueueCount));
  DownloadNext();
}

void TForm1::DownloadNext() {
  while (TakeQueuedFile() && !DownloadQueuedFile()) {
  }
  EndTransfer();
}

bool TForm1::DownloadQueuedFile() {
  const std::string& entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  FtpClient1->SetHostDirName(RemotePathOfSelection(TransferForm));
  const std::string folder = TransferForm.LocalDirTree->GetSelectedPath();
  const std::string name = ForceLowerCB->isChecked() ? platform::AnsiLowerCase(entry) : entry;
  // The server chose the name: one that would land outside the folder is not written.
  auto problem = session::ForeignNameProblem(name);
  if (!problem && !IsFolderPath(folder)) problem = "no local folder is selected";
  if (problem) {
    TransferForm.AddLog("Not downloaded: " + entry + " (" + *problem + ")");
    return false;
  }
  FtpClient1->SetLocalFileName(AppendSlash(folder) + name);
  FtpClient1->SetHostFileName(entry);
  TransferForm.AddLog("get " + entry + " " + FtpClient1->LocalFileName());
  State.ProgressTicks = 0;
  TransferForm.StatusBar1->SetPanelText(1, platform::FromAnsi("Downloading : " + FtpClient1->LocalFileName()));
  FtpClient1->Size();
  State.TransferSize = FtpClient1->SizeResult();
  State.TransferActive = true;
  if (!platform::FileExists(FtpClient1->LocalFileName()))
    FtpClient1->Get();
  else if (platform::ConfirmYesNo("Local file already exists! Do you whant to resume download ? "))
    FtpClient1->RestGet();
  else
    return false;
  return true;
}

void TForm1::SetChosenType() {
  FtpClient1->SetBinary(TransferForm.RadioGroup1->ItemIndex() == 0);
  FtpClient1->TypeSet();
}

bool TForm1::RemoteFileListed(const std::string& name) const {
  const QTreeWidget* list = TransferForm.RemoteListView;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (RemoteName(list->topLevelItem(i)) == name) return true;
  return false;
}

bool TForm1::TakeQueuedFile() {
  // The queue may have been refilled meanwhile; no entry is taken twice or past its end.
  QueueCount = std::min(QueueCount, static_cast<int>(FileQueue.size())) - 1;
  if (QueueCount < 0) {
    QueueCount = 0;
    return false;
  }
  if (FtpClient1->ControlConnected()) return true;
  // Nothing more can be sent: the log names what is missing.
  for (int i = QueueCount; i >= 0; --i)
    TransferForm.AddLog("Not transferred, the connection is closed: " + FileQueue[static_cast<std::size_t>(i)]);
  QueueCount = 0;
  return false;
}

void TForm1::EndTransfer() {
  State.TransferActive = false;
  TransferForm.StatusBar1->SetPanelText(1, FtpClient1->ControlConnected() ? "Connected" : "Not Connected");
  TransferForm.ProgressBar1->setValue(0);
}
