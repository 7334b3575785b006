// The file actions' context menus and keys on the three views. A menu shows
// its entries enabled as things stand when it opens; a key checks the same
// when pressed, so neither starts anything while a request, listing, transfer
// or action runs. A menu's entry runs once the menu has closed and its own
// handling of the click or key has returned: the entry's dialog and waits let
// messages through, and one of them deletes the menu.

#include <QKeyEvent>
#include <QMenu>

#include "controls/DirTree.h"
#include "platform/RunGuarded.h"
#include "windows/FileActions.h"
#include "windows/Transferunit.h"

namespace transfer {

// One menu entry: a caption (with "&" before the accelerator letter and the key shown after a
// tab), the member to run, and whether it is enabled. A null member is an entry that is always
// shown disabled.
struct TFileActions::TCommand {
  const char* caption;
  void (TFileActions::*run)();
  bool enabled;
};

// A QObject child of the window, so Qt deletes it with the window. The three views get a context
// menu and a key filter. The local folder tree gets only the filter, for F5.
TFileActions::TFileActions(TTransferForm& Form) : QObject(&Form), Form(Form) {
  QTreeWidget* const views[] = {Form.RemoteListView, Form.RemoteTreeView, Form.LocalListView};
  for (QTreeWidget* view : views) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      QMenu* menu = MakeMenu(view);
      // The menu deletes itself when it closes; popup returns at once and does not wait for a
      // choice.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(view->viewport()->mapToGlobal(at));
    });
    view->installEventFilter(this);
  }
  Form.LocalDirTree->installEventFilter(this);
}

QMenu* TFileActions::MakeMenu(QTreeWidget* View) {
  // Readiness is read once, when the menu is built; an open menu is not updated afterwards.
  const bool remote = RemoteReady();
  const bool local = LocalReady();
  std::vector<TCommand> commands;
  // Each view's menu has six entries. Entries that do not apply stay as disabled placeholders, so
  // every menu keeps the same shape.
  if (View == Form.RemoteListView) {
    const std::size_t files = SelectedNames(Form.RemoteListView).size();
    commands = {{"&Download", &TFileActions::DownloadSelected, remote && files > 0},
                {"&Rename\tF2", &TFileActions::RenameRemoteFile, remote && files == 1},
                {"&Delete\tDel", &TFileActions::DeleteRemoteFiles, remote && files > 0},
                {"&New folder", &TFileActions::NewRemoteFolder, remote},
                {"Re&move folder", nullptr, false},
                {"Re&fresh\tF5", &TFileActions::RefreshRemote, remote}};
  } else if (View == Form.RemoteTreeView) {
    const QTreeWidgetItem* node = Form.RemoteTreeView->currentItem();
    // The tree's root has no parent, so it can be neither renamed nor removed.
    const bool folder = remote && node && node->parent();
    commands = {{"&Download", nullptr, false},
                {"&Rename\tF2", &TFileActions::RenameRemoteFolder, folder},
                {"&Delete", nullptr, false},
                {"&New folder", &TFileActions::NewRemoteFolder, remote},
                {"Re&move folder\tDel", &TFileActions::RemoveRemoteFolder, folder},
                {"Re&fresh\tF5", &TFileActions::RefreshRemote, remote}};
  } else {
    const std::size_t files = SelectedNames(Form.LocalListView).size();
    // Without a selected local folder, rename, delete and new folder are off, while Open and
    // Refresh need only local readiness.
    const bool folder = local && !LocalFolder().empty();
    // Upload depends on remote readiness, not local.
    commands = {{"&Upload", &TFileActions::UploadSelected, remote && files > 0},
                {"&Open\tEnter", &TFileActions::OpenLocalFile, local && files > 0},
                {"&Rename\tF2", &TFileActions::RenameLocalFile, folder && files == 1},
                {"&Delete\tDel", &TFileActions::DeleteLocalFiles, folder && files > 0},
                {"&New folder", &TFileActions::NewLocalFolder, folder},
                {"Re&fresh\tF5", &TFileActions::RefreshLocal, local}};
  }
  auto* menu = new QMenu(View);
  for (const TCommand& command : commands) {
    QAction* action = menu->addAction(QString::fromUtf8(command.caption));
    action->setEnabled(command.enabled);
    if (command.run)
      connect(action, &QAction::triggered, this,
              [this, run = command.run] { platform::RunGuardedLater(this, [this, run] { (this->*run)(); }); });
  }
  return menu;
}

bool TFileActions::eventFilter(QObject* Watched, QEvent* Event) {
  // Only key presses are looked at; every other event passes through to the watched object.
  if (Event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(Event)->key();
  void (TFileActions::*run)() = nullptr;
  if (Watched == Form.RemoteListView) {
    if (key == Qt::Key_F2) run = &TFileActions::RenameRemoteFile;
    if (key == Qt::Key_Delete) run = &TFileActions::DeleteRemoteFiles;
    if (key == Qt::Key_F5) run = &TFileActions::RefreshRemote;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) run = &TFileActions::OpenRemoteLink;
  } else if (Watched == Form.RemoteTreeView) {
    if (key == Qt::Key_F2) run = &TFileActions::RenameRemoteFolder;
    if (key == Qt::Key_Delete) run = &TFileActions::RemoveRemoteFolder;
    if (key == Qt::Key_F5) run = &TFileActions::RefreshRemote;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) run = &TFileActions::OpenRemoteFolder;
  } else if (Watched == Form.LocalDirTree) {
    if (key == Qt::Key_F5) run = &TFileActions::RefreshLocal;
  } else if (Watched == Form.LocalListView) {
    if (key == Qt::Key_F2) run = &TFileActions::RenameLocalFile;
    if (key == Qt::Key_Delete) run = &TFileActions::DeleteLocalFiles;
    if (key == Qt::Key_F5) run = &TFileActions::RefreshLocal;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) run = &TFileActions::OpenLocalFile;
  }
  // Unmapped keys pass on, so the views keep their own navigation.
  if (!run) return false;
  // A key runs its action at once, unlike a menu entry. Returning true consumes the key, so the
  // view does not also act on Delete or Enter.
  platform::RunGuarded([&] { (this->*run)(); });
  return true;
}

}  // namespace transfer
