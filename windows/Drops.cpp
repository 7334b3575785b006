// Drag and drop between the two lists: a drop on the local list downloads the
// selected remote files, a drop on the remote list uploads the selected local
// files; files from the desktop's file manager upload too.

#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "session/LocalNames.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

// Walks the top-level items in list order, so the queue follows the list rather than the order in
// which items were selected.
QList<QTreeWidgetItem*> TTransferForm::SelectedInOrder(const QTreeWidget* List) {
  QList<QTreeWidgetItem*> selected;
  for (int i = 0; i < List->topLevelItemCount(); ++i)
    if (List->topLevelItem(i)->isSelected()) selected.append(List->topLevelItem(i));
  return selected;
}

bool TTransferForm::RefusedWhileBusy() {
  // A new run would take over the queue of the one under way.
  if (!Busy()) return false;
  // The user is told and true is returned, so the caller drops nothing.
  platform::ShowMessage("A transfer is under way. Drop the files again when it has ended.");
  return true;
}

void TTransferForm::RemoteListViewDragOver(QObject* Sender, QObject* Source, bool& Accept) {
  const bool isList = Sender == RemoteListView || Sender == LocalListView;
  // Only a drag from the other list is accepted; a list's own items are refused.
  Accept = isList && Source != Sender;
}

void TTransferForm::RemoteListViewDragDrop(QObject* Sender, QObject* Source) {
  if (Sender != RemoteListView && Sender != LocalListView) return;
  auto* source = qobject_cast<QTreeWidget*>(Source);
  auto* target = static_cast<QTreeWidget*>(Sender);
  if (!source || source == target) return;
  // Checked before the queue is cleared or filled.
  if (RefusedWhileBusy() || !SessionAvailable()) return;
  try {
    // The transfer is queued first; the target then gets copies of the dragged items.
    if (target == LocalListView) QueueDownload();
    if (target == RemoteListView) QueueUpload();
    CopyDroppedItems(source, target);
  } catch (const std::exception&) {
    platform::ShowMessage("Error copying file. ");
  }
}

void TTransferForm::RemoteListViewFilesDropped(const std::vector<std::string>& Files) {
  if (!Form1 || Files.empty() || RefusedWhileBusy() || !SessionAvailable()) return;
  try {
    // Replaces any previous queue with the dropped paths, each passed through
    // platform::WindowsPath.
    Form1->FileQueue.clear();
    for (const std::string& file : Files) Form1->FileQueue.push_back(platform::WindowsPath(file));
    Form1->UploadAll();
  } catch (const std::exception&) {
    platform::ShowMessage("Error copying file. ");
  }
}

void TTransferForm::QueueUpload() {
  if (!Form1) return;
  Form1->FileQueue.clear();
  const std::string folder = AppendSlash(LocalDirTree->GetSelectedPath());
  for (QTreeWidgetItem* item : SelectedInOrder(LocalListView)) {
    // An upload is queued with the full local path; a download is queued with the name alone.
    Form1->FileQueue.push_back(folder + RemoteName(item));
    item->setSelected(false);
  }
  Form1->UploadAll();
}

void TTransferForm::QueueDownload() {
  if (!Form1) return;
  Form1->FileQueue.clear();
  for (const QTreeWidgetItem* item : SelectedInOrder(RemoteListView)) Form1->FileQueue.push_back(RemoteName(item));
  if (!Form1->FileQueue.empty()) Form1->DownloadAll();
}

void TTransferForm::CopyDroppedItems(QTreeWidget* Source, QTreeWidget* Target) {
  for (const QTreeWidgetItem* item : SelectedInOrder(Source)) {
    const std::string name = RemoteName(item);
    bool present = false;
    for (int i = 0; i < Target->topLevelItemCount() && !present; ++i)
      present = RemoteName(Target->topLevelItem(i)) == name;
    // A name the target already lists is skipped, as is every item once LastErrorCode is nonzero.
    if (present || FState.LastErrorCode != 0) continue;
    Target->addTopLevelItem(CopyListItem(item));
  }
}
