#pragma once
// The login window: site profiles and the connection settings. It owns the
// FTP client and the session's logic on it (session/FtpSession.h), and is the
// windows' side of that logic (LoginSessionView.cpp): the protocol log, the
// status and the remote views it shows belong mostly to the transfer window.
// Handlers that hold a rule of the session forward to it.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"
#include "platform/ProgramPaths.h"
#include "session/FtpSession.h"
#include "session/Profiles.h"
#include "session/SessionState.h"
#include "session/SessionView.h"
#include "ui_LoginForm.h"

class TTransferForm;

class TForm1 : public QDialog, public Ui::TForm1, private session::SessionView {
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
  // The encryption chosen: implicit TLS's own port for the usual FTP port, and back.
  void EncryptionCBChange();
  void ConnectButClick();
  void Button2Click();
  void FtpClient1Display(QObject* Sender, std::string& Msg);
  void FtpClient1SessionConnected(QObject* Sender, std::uint16_t Error);
  void FtpClient1SessionClosed(QObject* Sender, std::uint16_t Error);
  void FtpClient1RequestDone(QObject* Sender, TFtpRequest RqType, std::uint16_t Error);

  // Fills the URL parts of the session state from the first command-line
  // argument, and the passive mode box and the encryption from the command
  // line's choice: plain for ftp://, explicit TLS required with --tls,
  // implicit TLS for ftps://. An argument that is not an ftp URL is refused
  // with a message (false) and changes nothing.
  bool ParseFtpUrl();

  // The profile store on this window's controls.
  void ReadProfile(const std::string& name);
  void UpdateProfile();

  // The transfer queue's runs and the command line's download, in the session.
  void UploadAll();
  void UploadNext();
  void DownloadAll();
  void DownloadNext();
  void DownloadFromCommandLine();
  void FtpClient1Progress(QObject* Sender, std::int64_t Count, bool& Abort);
  // Opens a local file with its program (OpenWithShell.cpp).
  void OpenWithShell(const std::string& path);

  TFtpClient* const FtpClient1;
  const std::string ProfileFileName;
  // The session's logic on FtpClient1; it goes first when the window goes.
  std::unique_ptr<session::FtpSession> Session;
  // The session's password mask and queue, by their names here.
  std::string& MaskedPassword;
  std::vector<std::string>& FileQueue;
  int& QueueCount;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a handler on a click, guarded.
  void Bind(QAbstractButton* button, void (TForm1::*handler)());
  void SetUpControls();
  void SetUpFtpClient();
  // The encryption the drop-down shows.
  TFtpEncryption Encryption() const;
  // Whatever cursor a long operation left, the normal one shows again.
  static void RestoreNormalCursor();
  // The profile as the controls hold it, and back into the controls.
  session::ProfileView CurrentProfile() const;
  void ShowProfile(const session::ProfileView& view);
  // The session's view of the windows (LoginSessionView.cpp).
  void Log(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowConnected(bool connected) override;
  void ShowError(const std::string& message) override;
  void ShowProgress(int percent) override;
  void SetTitle(const std::string& title) override;
  void BringToFront() override;
  void RestoreCursor() override;
  session::UserChoices Choices() const override;
  std::string RemoteFolder() const override;
  std::string LocalFolder() const override;
  bool RemoteFileListed(const std::string& name) const override;
  std::function<void()> ListAgainLater() override;
  void LocalFilesChanged() override;

  TTransferForm& TransferForm;
  session::SessionState& State;
  // A connect is running; Connect pressed meanwhile (inside its waits) is ignored.
  bool Connecting = false;
};
