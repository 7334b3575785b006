#pragma once
// The main window: the server's folders and files above, the PC's below, a bar
// of buttons on the left, and the log, banner, progress bar and status bar
// along the bottom. The login window and the listing and queue routines write
// into its controls.

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Icons.h"
#include "session/SessionState.h"
#include "ui_Transferunit.h"

class TForm1;
namespace transfer {
class TFileActions;
}

// The folder with exactly one trailing backslash; an empty text stays empty.
std::string AppendSlash(const std::string& Dir);

class TTransferForm : public QMainWindow, public Ui::TTransferForm {
  Q_OBJECT

 public:
  explicit TTransferForm(session::SessionState& State, QWidget* AOwner = nullptr);

  session::SessionState& State() const { return FState; }
  // The login window, whose FTP client the remote folder changes use.
  void SetLoginForm(TForm1* Form);
  TForm1* LoginForm() const;

  // Creation: binds the icon lists, keeps the command line, loads the tree's
  // pictures, selects binary mode and reads the temporary folder.
  void FormCreate();

  // Called when a listing request has ended. The listing file is read by the
  // change-directory-and-list routine, so nothing is left to do here.
  void ParseDir();
  // Reads one listing line into the session state's entry values; false, with
  // the values emptied, for a line that lists no entry.
  bool ParseDirEntry(std::string_view line);
  // A remote folder was selected, or is to be listed again: while connected
  // and no listing runs, the last error is forgotten and the folder listed
  // (unless the tree holds only a root that was never listed).
  void RemoteTreeViewChange(QTreeWidgetItem* Node);

  // Brings the window to the front (the modal login window, its child, stays above it).
  void BringToFront();
  // Adds one line to the log.
  void AddLog(const std::string& line);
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

 private:
  void SetUpControls();

  session::SessionState& FState;
  QPointer<TForm1> Form1;
};
