#pragma once
// The session's logic between the FTP client and the windows: it hears every
// event of the client, turns each finished request into the next step
// (RequestDispatcher.cpp), runs the transfer queue (TransferQueue.cpp), moves
// the progress bar (TransferProgress.cpp), runs the command line's download
// (CommandLineDownload.cpp) and sends the requests of a remote folder's
// listing (RemoteListing.cpp), and asks about a server's certificate that
// is in doubt (CertificateCheck.cpp). It shows everything through the windows'
// interface and asks the user through the installed dialogs. Every step may
// run nested inside a blocking call of the client.

#include <cstdint>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"
#include "session/SessionState.h"
#include "session/SessionView.h"

namespace session {

// The login window's fields that a connect takes.
struct LoginFields {
  std::string HostName;
  std::string Port;
  std::string UserName;    // empty: "Anonymous"
  std::string Password;    // empty: a made-up address, as anonymous servers ask
  std::string InitialDir;  // empty: where the server starts
  bool Passive = false;
  TFtpEncryption Encryption = TFtpEncryption::ftpPlain;
};

class FtpSession {
 public:
  // Takes the client's events for as long as it lives. TrustFile keeps the
  // certificates the user trusts per site (TrustedCertificates.h).
  FtpSession(TFtpClient& FtpClient1, SessionState& State, SessionView& View, std::string TrustFile);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Sets the client up from the login fields and connects; the dispatcher's
  // chain runs inside the connect.
  void Connect(const LoginFields& fields);

  // The client's events.
  void FtpClient1Display(QObject* Sender, std::string& Msg);
  void FtpClient1SessionConnected(QObject* Sender, std::uint16_t Error);
  void FtpClient1SessionClosed(QObject* Sender, std::uint16_t Error);
  // The dispatcher: every finished request is logged, a failure is recorded
  // and reported, and the request kind decides the next step.
  void FtpClient1RequestDone(QObject* Sender, TFtpRequest RqType, std::uint16_t Error);
  void FtpClient1Progress(QObject* Sender, std::int64_t Count, bool& Abort);
  // A certificate in doubt is the user's to judge, in a dialog with its own
  // event loop; one trusted from now on is kept for its site.
  void FtpClient1CertificateCheck(QObject* Sender, const TFtpCertificateQuestion& Question,
                                  TFtpCertificateTrust& Trust);

  // Changes the remote directory to Path and lists it into the listing file,
  // with ListingActive set meanwhile; true when no request failed on the way.
  bool ListFolder(const std::string& Path);
  // Opens the link Path by changing into it: where that works it leads to a
  // folder, which is listed as ListFolder lists; where the server refuses
  // with 550 it is taken for a file, which is no failure and leaves the
  // listing file as it was. Failed: a request failed otherwise on the way.
  enum class LinkTarget { Folder, File, Failed };
  LinkTarget OpenLink(const std::string& Path);

  // The transfer queue's runs. A run takes FileQueue's entries from the last
  // to the first; each next file starts when the previous one's transfer
  // ends, through the dispatcher.
  void UploadAll();
  void UploadNext();
  void DownloadAll();
  void DownloadNext();
  // The download that the command line asks for, into the local file it names.
  void DownloadFromCommandLine();

  // File names of an upload or download run, and how many are not yet started.
  std::vector<std::string> FileQueue;
  int QueueCount = 0;
  // One "?" per character of the password of the current connection.
  std::string MaskedPassword;

 private:
  // Lists the current remote directory into the listing file, or brings the
  // transfer window to the front when listings are off.
  void ListingStep();
  // Lists the current remote directory into the listing file (MLSD where the
  // server offers it, else LIST), and notes which of them the file holds.
  void ListIntoListingFile();
  // The transfer type of the user's choice.
  void SetChosenType();
  // A transfer's end: no progress shown, the connection's state in the status.
  void EndTransfer();
  // The state of a logged-in session as the status shows it: whether the
  // session went on unencrypted where TLS was only wished for.
  std::string ConnectedStatus() const;
  // Counts the next queued file as started (it is entry QueueCount); false at
  // the queue's end, and when the connection has closed, which ends the run:
  // the log then names each file left unsent.
  bool TakeQueuedFile();
  // Transfer the taken file; false when none was started (the user answered
  // No, or a downloaded file could not be written safely).
  bool UploadQueuedFile();
  bool DownloadQueuedFile();
  void ShowProgress(std::int64_t count);

  TFtpClient& FtpClient1;
  SessionState& State;
  SessionView& View;
  const std::string TrustFile;
  // A progress event is letting messages through.
  bool PumpingProgress = false;
  // The next change of directory tries whether a link leads to a folder, and
  // the server refused it.
  bool ProbingLink = false;
  bool LinkRefused = false;
};

}  // namespace session
