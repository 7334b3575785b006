// Whole folders dragged between the two sides: a folder of the remote tree
// dropped on the local list or tree comes down with all below it; a folder of
// the local tree, or folders from the desktop's file manager, dropped on the
// remote list or tree go up with all below them.

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPersistentModelIndex>

#include <functional>

#include "controls/DirTree.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/RunGuarded.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// The drags over a tree's folders, handed to the window: which drags a tree
// takes, and on which of its folders.
class TTreeDrops : public QObject {
 public:
  using TAccepts = std::function<bool(QObject* Source, const QMimeData* Data, QTreeWidgetItem* Node)>;
  using TDrop = std::function<void(QObject* Source, const QMimeData* Data, QTreeWidgetItem* Node)>;

  TTreeDrops(QTreeWidget& Tree, TAccepts Accepts, TDrop Drop)
      : QObject(&Tree), Tree(Tree), Accepts(std::move(Accepts)), Drop(std::move(Drop)) {
    Tree.viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    QTreeWidgetItem* node = Tree.itemAt(drag->position().toPoint());
    bool accept = false;
    platform::RunGuarded([&] { accept = node && Accepts(drag->source(), drag->mimeData(), node); });
    if (!accept) {
      drag->ignore();
      return true;
    }
    // Copy only: a move would take the dragged items out of their view.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) Drop(drag->source(), drag->mimeData(), node);
    return true;
  }

 private:
  QTreeWidget& Tree;
  TAccepts Accepts;
  TDrop Drop;
};

// The local files and folders another program's drag carries, as drive paths;
// empty when it carries anything else as well.
std::vector<std::string> DroppedDrivePaths(const QMimeData* Data) {
  std::vector<std::string> paths;
  for (const std::string& path : TFileListView::DroppedLocalPaths(Data))
    paths.push_back(platform::WindowsPath(path));
  return paths;
}

}  // namespace

void TTransferForm::SetUpTreeDrags() {
  for (QTreeWidget* tree : {static_cast<QTreeWidget*>(RemoteTreeView), static_cast<QTreeWidget*>(LocalDirTree)}) {
    tree->setDragEnabled(true);
    tree->setDefaultDropAction(Qt::CopyAction);
  }
  // The local tree's viewport takes drops as its setting says; the remote tree's is told here.
  RemoteTreeView->viewport()->setAcceptDrops(true);
  // A folder of the remote tree (never the host's root) onto a local folder.
  new TTreeDrops(
      *LocalDirTree,
      [this](QObject* Source, const QMimeData*, QTreeWidgetItem* Node) {
        const QTreeWidgetItem* dragged = RemoteTreeView->currentItem();
        const TDirNodeData* folder = TDirTree::NodeData(Node);
        return Source == RemoteTreeView && dragged && dragged->parent() && folder && !folder->Path.empty();
      },
      [this](QObject*, const QMimeData*, QTreeWidgetItem* Node) {
        const QPersistentModelIndex dragged = RemoteTreeView->currentIndex();
        const std::string parent = TDirTree::NodeData(Node)->Path;
        // The transfers run once the drag has ended, so the pointer is free meanwhile.
        platform::RunGuardedLater(this, [this, dragged, parent] {
          if (dragged.isValid()) DownloadFolderNode(RemoteTreeView->itemFromIndex(dragged), parent);
        });
      });
  // A folder of the local tree, or the file manager's files and folders, onto a remote folder.
  new TTreeDrops(
      *RemoteTreeView,
      [this](QObject* Source, const QMimeData* Data, QTreeWidgetItem*) {
        const std::string local = LocalDirTree->GetSelectedPath();
        if (Source == LocalDirTree) return local != "?" && !local.empty();
        return !Source && !DroppedDrivePaths(Data).empty();
      },
      [this](QObject* Source, const QMimeData* Data, QTreeWidgetItem* Node) {
        const std::vector<std::string> paths =
            Source == LocalDirTree ? std::vector<std::string>{LocalDirTree->GetSelectedPath()} : DroppedDrivePaths(Data);
        const QPersistentModelIndex target = RemoteTreeView->indexFromItem(Node);
        platform::RunGuardedLater(this, [this, paths, target] {
          if (target.isValid()) UploadLocalPaths(paths, RemotePathOf(RemoteTreeView->itemFromIndex(target)));
        });
      });
}

void TTransferForm::DownloadFolderNode(const QTreeWidgetItem* Node, const std::string& LocalParent) {
  if (!Node || RefusedWhileBusy() || !SessionAvailable()) return;
  const std::string folder = RemotePathOf(Node);
  try {
    Form1->Session->DownloadFolderInto(folder, LocalParent);
  } catch (const std::exception&) {
    platform::ShowMessage("Error copying file. ");
  }
  // The folder made below the local one shows in the tree.
  LocalDirTree->Reload();
}

void TTransferForm::UploadLocalPaths(const std::vector<std::string>& Paths, const std::string& RemoteFolder) {
  if (Paths.empty() || RefusedWhileBusy() || !SessionAvailable()) return;
  try {
    Form1->Session->UploadToFolder(Paths, RemoteFolder);
  } catch (const std::exception&) {
    platform::ShowMessage("Error copying file. ");
  }
}
