#pragma once
// The session's logic between the FTP client and the windows: it hears every
// event of the client, turns each finished request into the next step
// (RequestDispatcher.cpp), runs the transfer queue (TransferQueue.cpp) and
// the runs of whole folders (FolderRuns.cpp), transfers each file of a run
// with its question about a file already there (FileTransfers.cpp), moves
// the progress bar (TransferProgress.cpp), runs the command line's download
// (CommandLineDownload.cpp) and sends the requests of a remote folder's
// listing (RemoteListing.cpp), and asks about a server's certificate that
// is in doubt (CertificateCheck.cpp). It shows everything through the windows'
// interface and asks the user through the installed dialogs. Every step may
// run nested inside a blocking call of the client.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"
#include "session/ProgressText.h"
#include "session/SessionState.h"
#include "session/SessionView.h"
#include "session/TransferRun.h"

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
  // to the first, in a loop: each next file starts once the previous one's
  // blocking call has returned. The Next steps transfer one queued file (or
  // pass it over); false when none was left to take.
  void UploadAll();
  bool UploadNext();
  void DownloadAll();
  bool DownloadNext();
  // The runs of whole folders: the files of RemoteFolder and of every folder
  // below it into LocalFolder (made where missing); and local files and
  // folders with all they hold into RemoteFolder. Each folder's files go by
  // name, then its folders by name; links to folders are not followed. True
  // when no file failed and none was left unstarted (skipped ones count as done).
  bool DownloadFolder(const std::string& RemoteFolder, const std::string& LocalFolder);
  // The same into a folder of RemoteFolder's name in LocalParent.
  void DownloadFolderInto(const std::string& RemoteFolder, const std::string& LocalParent);
  void UploadToFolder(const std::vector<std::string>& LocalPaths, const std::string& RemoteFolder);
  // A run is under way (one at a time); Abort ends it once the running
  // request has ended, and the files not yet started are not transferred.
  bool RunUnderWay() const { return Run.has_value(); }
  void AbortRun();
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
  // Runs body as a run of files or of whole folders; the run's end logs what
  // became of its files. True when none failed or was left unstarted.
  bool RunWith(bool folders, const std::function<void()>& body);
  // The run cannot go on: aborted, the program ending, or the connection gone.
  bool RunMustStop() const;
  // Counts files that never started; when the connection has gone, the log names each.
  void LeaveFiles(const std::vector<std::string>& names);
  // A finished transfer request ends its run, or there is none: the queue's
  // last step of a run follows.
  bool EndsRun() const;
  // Counts the next queued file as started (it is entry QueueCount); false at
  // the queue's end, and when the run cannot go on.
  bool TakeQueuedFile();
  // Transfer the taken file, or pass it over.
  void UploadQueuedFile();
  void DownloadQueuedFile();
  // One file of a run, counted for it: its log line, status, size, question
  // and transfer. An upload's remote file exists when the folder's listing
  // shows it.
  void DownloadFile(const std::string& remote, const std::string& local);
  void UploadFile(const std::string& local, const std::string& remote, bool exists);
  // A file's start: no failure yet, the client aimed at its names, its log
  // line and status shown.
  void BeginFile(const std::string& remote, const std::string& local, const std::string& logLine,
                 const std::string& status);
  // The client aimed at a file's names again: whatever ran while a question
  // was open may have used it.
  void AimAt(const std::string& remote, const std::string& local);
  // The transfer request's result, counted (a failure with its reason).
  void CountTransfer(bool succeeded, const std::string& name);
  // A file or folder that the run passes over, logged as what + name and why,
  // and counted as failed.
  void Refuse(const std::string& what, const std::string& name, const std::string& problem);
  // Why the step's request failed, in the server's or the engine's words.
  std::string FailureReason() const;
  // The answer about a file that a transfer finds there: the run's answer for
  // all its files, or the user's. A download may resume unless the local copy
  // is as large as the remote one's known size.
  platform::ExistingFileAction AskAboutDownload(const std::string& text, std::int64_t localSize,
                                                std::optional<std::int64_t> remoteSize);
  platform::ExistingFileAction AskAboutExistingFile(platform::ExistingFileQuestion question);

  // A folder run's steps, gathered before its first file starts.
  struct ListedEntry {
    std::string name;
    bool folder = false;
    bool link = false;
  };
  struct FolderStep {
    enum Kind { MakeLocalFolder, MakeRemoteFolder, Download, Upload } kind;
    std::string local;
    std::string remote;
    bool exists = false;  // an upload's remote file is listed
  };
  struct LocalEntry {
    std::string path;
    std::string name;  // as stored
    std::uint32_t attributes = 0;
  };
  // A remote folder's entries, listed with the run's own requests; nothing
  // when it cannot be listed (counted as failed).
  std::optional<std::vector<ListedEntry>> ListRunFolder(const std::string& folder);
  // A remote link leads to a folder: one can change into it.
  bool LinkLeadsToFolder(const std::string& path);
  // Gathers a remote folder's steps; above holds what each folder above it lists.
  void GatherRemoteFolder(const std::string& remote, const std::string& local, std::vector<std::string>& above,
                          std::vector<FolderStep>& steps);
  void GatherLocalEntries(std::vector<LocalEntry> entries, const std::string& remote,
                          const std::vector<ListedEntry>& listed, int depth, std::vector<FolderStep>& steps);
  void RunFolderSteps(const std::vector<FolderStep>& steps);
  // A local folder a download writes into: there, or made; false (logged) when it cannot be used.
  bool UseLocalFolder(const std::string& path);
  // Starts the progress figures of a file's transfer, and shows them.
  void StartTransfer();
  void ShowProgress(std::int64_t count);

  TFtpClient& FtpClient1;
  SessionState& State;
  SessionView& View;
  const std::string TrustFile;
  // A progress event is letting messages through.
  bool PumpingProgress = false;
  // The run under way.
  std::optional<TransferRun> Run;
  // The message of the last failed request, as the error panel shows it;
  // emptied where a run's step begins.
  std::string LastFailure;
  // The figures of the progress bar's text.
  ProgressFigures Figures;
  // The next change of directory tries whether a link leads to a folder, and
  // the server refused it.
  bool ProbingLink = false;
  bool LinkRefused = false;
};

}  // namespace session
