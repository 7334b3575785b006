#pragma once
// What the user does to files and folders besides moving them: rename, delete,
// new folder, remove folder, refresh and opening a link, from the views'
// context menus, keys (F2, Delete, F5, Enter; F5 on the local tree too) and
// double clicks. A remote action
// sends one request at a time through the login window's client, each ending
// in the dispatcher like every other request; a failure that the dispatcher
// leaves without a message box is shown here, and the folder is listed again
// afterwards. The local actions work on the selected local folder; a deleted
// file goes to the desktop's trash. Nothing starts while a listing, a transfer
// or another action runs.

#include <QObject>

#include <optional>
#include <string>
#include <vector>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TFtpClient;
class TTransferForm;

namespace transfer {

class TFileActions : public QObject {
 public:
  // A child of the window; binds the views' context menus and keys.
  explicit TFileActions(TTransferForm& Form);

  // A remote action may start: a session, an idle client, a selected remote
  // folder, and no listing, transfer or action running.
  bool RemoteReady() const;
  // A local action may start: no listing, transfer or action running.
  bool LocalReady() const;

  // The context menu of a view, its entries enabled as things stand now.
  QMenu* MakeMenu(QTreeWidget* View);

  // Remote list: the selected files.
  void DownloadSelected();
  void RenameRemoteFile();
  void DeleteRemoteFiles();
  // Remote list: the current item, where it is a link. The folder it leads
  // to is added below the selected folder, selected and shown; a link the
  // server does not change into is downloaded as a file of its own name.
  void OpenRemoteLink();
  // Remote tree: the selected folder.
  void NewRemoteFolder();
  void RenameRemoteFolder();
  void RemoveRemoteFolder();
  void RefreshRemote();
  void OpenRemoteFolder();

  // Local list: the selected files of the selected local folder.
  void UploadSelected();
  void OpenLocalFile();
  void RenameLocalFile();
  void DeleteLocalFiles();
  void NewLocalFolder();
  void RefreshLocal();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TCommand;
  // Asks for a name; nothing when cancelled or refused (the user is told why).
  static std::optional<std::string> AskName(const std::string& title, const std::string& prompt,
                                            const std::string& current);
  // Runs one request of the user's; false when it failed or never started.
  bool RunRemote(bool (TFtpClient::*Call)());
  // The remote folder's name is free for a new entry (else the user is told).
  bool RemoteNameFree(const QTreeWidgetItem* Folder, const std::string& Name) const;
  // The names of a list's selected items, in list order.
  static std::vector<std::string> SelectedNames(const QTreeWidget* List);
  // The selected local folder with its trailing backslash; empty when none is.
  std::string LocalFolder() const;

  TTransferForm& Form;
  bool Acting = false;
};

}  // namespace transfer
