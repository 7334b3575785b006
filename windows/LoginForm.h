#pragma once
// The login window: site profiles, the connection settings and the session
// logic. It owns the FTP client and turns every finished request into the next
// step (RequestDispatcher.cpp); the protocol log, the status and the remote
// views it writes belong to the transfer window.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"
#include "platform/ProgramPaths.h"
#include "session/Profiles.h"
#include "session/SessionState.h"
#include "ui_LoginForm.h"

class TTransferForm;

class TForm1 : public QDialog, public Ui::TForm1 {
  Q_OBJECT

 public:
  // A child of the transfer window, so that it stays above it while modal.
  TForm1(TTransferForm& TransferForm, session::SessionState& State,
         std::string ProfileFileName = platform::ProfileFilePath());
  ~TForm1() override;

  // Handlers.
  void FormCreate();
  void FormDestroy();
  void SiteCBChange();
  void NewSiteButClick();
  void AnonymousClick();
  void ConnectButClick();
  void Button2Click();
  void FtpClient1Display(QObject* Sender, std::string& Msg);
  void FtpClient1SessionConnected(QObject* Sender, std::uint16_t Error);
  void FtpClient1SessionClosed(QObject* Sender, std::uint16_t Error);
  void FtpClient1RequestDone(QObject* Sender, TFtpRequest RqType, std::uint16_t Error);

  // Fills the URL parts of the session state from the first command-line
  // argument, and the passive mode box from the command line's choice. An
  // argument that is not an ftp URL is refused with a message (false) and
  // changes nothing.
  bool ParseFtpUrl();

  // The profile store on this window's controls.
  void ReadProfile(const std::string& name);
  void UpdateProfile();

  // The transfer queue's runs (TransferQueue.cpp). A run takes FileQueue's
  // entries from the last to the first; each next file starts when the
  // previous one's transfer ends, through the dispatcher.
  void UploadAll();
  void UploadNext();
  void DownloadAll();
  void DownloadNext();
  // An item of the remote list has exactly this name.
  bool RemoteFileListed(const std::string& name) const;
  // Progress of a transfer (TransferProgress.cpp).
  void FtpClient1Progress(QObject* Sender, std::int64_t Count, bool& Abort);
  void ShowProgress(std::int64_t count);
  // File actions (FileActions.cpp): the download that the command line asks
  // for, and opening a local file with its program.
  void DownloadFromCommandLine();
  void OpenWithShell(const std::string& path);

  TFtpClient* const FtpClient1;
  const std::string ProfileFileName;
  // One "?" per character of the password of the current connection.
  std::string MaskedPassword;
  // File names of an upload or download run, and how many are not yet started.
  std::vector<std::string> FileQueue;
  int QueueCount = 0;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a handler on a click, guarded.
  void Bind(QAbstractButton* button, void (TForm1::*handler)());
  void SetUpControls();
  void SetUpFtpClient();
  // Whatever cursor a long operation left, the normal one shows again.
  static void RestoreNormalCursor();
  // The profile as the controls hold it, and back into the controls.
  session::ProfileView CurrentProfile() const;
  void ShowProfile(const session::ProfileView& view);
  // Sets the status text of this window and of the transfer window.
  void ShowSessionStatus(const char* text);
  // Lists the current remote directory into the listing file, or brings the
  // transfer window to the front when listings are off.
  void ListingStep();
  // The transfer type of the transfer window's mode choice (item 0 binary, else text).
  void SetChosenType();
  // A transfer's end: no progress shown, the session's status back in the panel.
  void EndTransfer();
  // Counts the next queued file as started (it is entry QueueCount); false at
  // the queue's end, and when the connection has closed, which ends the run:
  // the log then names each file left unsent.
  bool TakeQueuedFile();
  // Transfer the taken file; false when none was started (the user answered
  // No, or a downloaded file could not be written safely).
  bool UploadQueuedFile();
  bool DownloadQueuedFile();

  TTransferForm& TransferForm;
  session::SessionState& State;
  // A connect is running; Connect pressed meanwhile (inside its waits) is ignored.
  bool Connecting = false;
  // A progress event is letting messages through.
  bool PumpingProgress = false;
};
