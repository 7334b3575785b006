#pragma once
// The main window: the server's folders and files above, the PC's below, a bar
// of buttons on the left, and the log, banner, progress bar and status bar
// along the bottom. The login window shows the session's progress in its
// controls (LoginSessionView.cpp).

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Icons.h"
#include "session/SessionState.h"
#include "windows/FileListView.h"
#include "ui_Transferunit.h"

class TAboutForm;
class TDirTree;
class TForm1;
namespace transfer {
class TFileActions;
}

// Fills ListView with the files of the folder selected in DirTree (LocalList.cpp).
void FillLocalList(QTreeWidget* ListView, TDirTree* DirTree);

class TTransferForm : public QMainWindow, public Ui::TTransferForm {
  Q_OBJECT

 public:
  explicit TTransferForm(session::SessionState& State, QWidget* AOwner = nullptr);

  session::SessionState& State() const { return FState; }
  // The login window, whose FTP client the remote folder changes use.
  void SetLoginForm(TForm1* Form);
  TForm1* LoginForm() const;
  // The About window that Help/About shows.
  void SetAboutForm(TAboutForm* Form);

  // Creation: binds the icon lists, keeps the command line, loads the tree's
  // pictures, selects binary mode and reads the temporary folder.
  void FormCreate();

  // Reads one listing line into the session state's entry values; false, with
  // the values emptied, for a line that lists no entry.
  bool ParseDirEntry(std::string_view line);
  // A remote folder was selected, or is to be listed again: while connected
  // and no listing runs, the last error is forgotten and the folder listed
  // (unless the tree holds only a root that was never listed).
  void RemoteTreeViewChange(QTreeWidgetItem* Node);

  // First show: the caption names the login window's host, the start-up timer is armed.
  void FormShow();
  // The start-up step, once: the login window, or the command line's session.
  void Timer1Timer();
  void LocalDirTreeChange();
  // Opens the first selected local file with its program.
  void LocalListViewDblClick();
  // Opens the remote list's current item where it is a link.
  void RemoteListViewDblClick();
  // A drag over a list, from Source: accepted from the other side's list or tree.
  void RemoteListViewDragOver(QObject* Sender, QObject* Source, bool& Accept);
  // A drop on a list: download onto the local list, upload onto the remote
  // list, then the dropped entries copied into the target list. A tree's
  // folder dropped there goes whole (FolderDrops.cpp).
  void RemoteListViewDragDrop(QObject* Sender, QObject* Source);
  // Local files dropped from the desktop's file manager onto the remote list:
  // uploaded; with folders among them, the folders' whole trees too.
  void RemoteListViewFilesDropped(const std::vector<std::string>& Files);
  // The runs of whole folders (FolderDrops.cpp): the remote folder of Node,
  // with all below it, into a folder of its name in LocalParent; local files
  // and folders, with all below them, into RemoteFolder. Both views of the
  // target side show what is there afterwards, however the run ended.
  void DownloadFolderNode(const QTreeWidgetItem* Node, const std::string& LocalParent);
  void UploadLocalPaths(const std::vector<std::string>& Paths, const std::string& RemoteFolder);
  // The three steps of a drop.
  void QueueUpload();
  void QueueDownload();
  void CopyDroppedItems(QTreeWidget* Source, QTreeWidget* Target);

  // The buttons and the menu.
  void SpeedButton1Click();  // Abort, and connect again
  void SpeedButton2Click();  // the maker's web page
  void SpeedButton3Click();  // Download
  void SpeedButton4Click();  // Upload
  void SpeedButton5Click();  // Exit
  void SpeedButton6Click();  // New session
  void Exit1Click();
  void About1Click();

  // Ends the request that runs, inside whatever blocking call waits for it,
  // so that the windows may go. Nothing happens when none runs.
  void EndRunningRequest();
  // Ends the program: the running request is ended, the windows close, every
  // blocking call still waiting gives up at once, and OnTerminate ends the
  // message loop. The login window's destruction, which saves the profiles,
  // follows when the loop has ended.
  void Terminate();
  std::function<void()> OnTerminate;
  // A request runs, or a transfer run or listing is under way.
  bool Busy() const;
  // Shows the login window modally, unless it is showing already.
  void ShowLoginWindow();

  // Brings the window to the front (the modal login window, its child, stays above it).
  void BringToFront();
  // Adds one line to the log.
  void AddLog(const std::string& line);
  // The running transfer's figures in the progress bar (empty: the bar alone).
  void ShowProgressText(const std::string& text);
  // Empties the remote tree and list; the tree's root is gone with them.
  void ClearRemoteViews();

  // The system's small and large file icons, shared, never owned; an icon index
  // from the platform is valid in both. Null when the platform has none.
  platform::HIMAGELIST ImageListSmall = nullptr;
  platform::HIMAGELIST ImageListLarge = nullptr;
  // The remote tree's pictures: closed folder, open folder, four file pictures.
  std::vector<QPixmap> TreeImageList;
  // Armed when the window is first shown; its one tick starts the session.
  QTimer Timer1;
  // Rename, delete, new folder, refresh: the views' context menus and keys.
  transfer::TFileActions* FileActions = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpControls();
  void BindHandlers();
  // The trees as drag sources of their folders and as drop targets (FolderDrops.cpp).
  void SetUpTreeDrags();
  // True when a session is there for an action; otherwise says so and offers
  // to connect again with the login window's fields (false then too).
  bool SessionAvailable();
  // True, after saying so, while a transfer or listing is under way.
  bool RefusedWhileBusy();
  // The items of the list in list order, the selected ones only.
  static QList<QTreeWidgetItem*> SelectedInOrder(const QTreeWidget* List);

  session::SessionState& FState;
  QPointer<TForm1> Form1;
  QPointer<TAboutForm> AboutForm;
  bool Shown = false;
};
