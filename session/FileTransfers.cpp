// One file of a run: its requests, its question about a file already there,
// and what became of it.

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "session/FtpSession.h"

namespace session {

namespace {

using platform::ExistingFileAction;

constexpr char kResumeQuestion[] = "Local file already exists! Do you whant to resume download ? ";
constexpr char kNoResumeQuestion[] = "Local file already exists! The local copy is the same size or larger. Overwrite it ? ";
constexpr char kAppendQuestion[] = "File allready exists, do you whant to append upload ? ";

}  // namespace

void FtpSession::BeginFile(const std::string& remote, const std::string& local, const std::string& logLine,
                           const std::string& status) {
  LastFailure.clear();
  AimAt(remote, local);
  View.Log(logLine);
  State.ProgressTicks = 0;
  View.ShowStatus(status);
}

void FtpSession::AimAt(const std::string& remote, const std::string& local) {
  FtpClient1.SetHostFileName(remote);
  FtpClient1.SetLocalFileName(local);
}

void FtpSession::DownloadFile(const std::string& remote, const std::string& local) {
  BeginFile(remote, local, "get " + remote + " " + local, "Downloading : " + local);
  const bool sized = FtpClient1.Size();
  State.TransferSize = FtpClient1.SizeResult();
  StartTransfer();
  const auto localSize = platform::FileSize(local);
  if (!localSize) return CountTransfer(FtpClient1.Get(), remote);
  const ExistingFileAction action =
      AskAboutDownload(kResumeQuestion, *localSize, sized ? std::optional(State.TransferSize) : std::nullopt);
  // Whatever ran while the question was open may have used the client.
  AimAt(remote, local);
  if (action == ExistingFileAction::Continue) return CountTransfer(FtpClient1.RestGet(), remote);
  if (action == ExistingFileAction::Overwrite) return CountTransfer(FtpClient1.Get(), remote);
  if (Run) Run->Count(FileOutcome::Skipped);
}

void FtpSession::UploadFile(const std::string& local, const std::string& remote, bool exists) {
  BeginFile(remote, local, "put " + local + " " + remote, "Uploading : " + local);
  // The file as it is now, not as a list showed it when it was filled.
  State.TransferSize = platform::FileSize(local).value_or(0);
  StartTransfer();
  if (!exists) return CountTransfer(FtpClient1.Put(), local);
  const ExistingFileAction action = AskAboutExistingFile({kAppendQuestion, "Append"});
  AimAt(remote, local);
  if (action == ExistingFileAction::Continue) return CountTransfer(FtpClient1.Append(), local);
  // A plain store replaces the server's file.
  if (action == ExistingFileAction::Overwrite) return CountTransfer(FtpClient1.Put(), local);
  if (Run) Run->Count(FileOutcome::Skipped);
}

void FtpSession::StartTransfer() {
  State.TransferActive = true;
  Figures.Start();
}

void FtpSession::CountTransfer(bool succeeded, const std::string& name) {
  if (!Run) return;
  if (succeeded)
    Run->Count(FileOutcome::Transferred);
  else
    Run->Count(FileOutcome::Failed, name, FailureReason());
}

void FtpSession::Refuse(const std::string& what, const std::string& name, const std::string& problem) {
  View.Log(what + name + " (" + problem + ")");
  if (Run) Run->Count(FileOutcome::Failed, name, problem);
}

std::string FtpSession::FailureReason() const {
  if (!FtpClient1.ControlConnected()) return "the connection is closed";
  // A request refused before it started leaves no message of its own.
  return LastFailure.empty() ? "the request could not start" : LastFailure;
}

ExistingFileAction FtpSession::AskAboutDownload(const std::string& text, std::int64_t localSize,
                                                std::optional<std::int64_t> remoteSize) {
  // Resuming a copy as large as the server's file would add nothing, or garble it.
  if (remoteSize && localSize >= *remoteSize) return AskAboutExistingFile({kNoResumeQuestion, ""});
  return AskAboutExistingFile({text, "Resume"});
}

ExistingFileAction FtpSession::AskAboutExistingFile(platform::ExistingFileQuestion question) {
  if (Run && Run->ForAll) {
    // A file that cannot be resumed is left as it is.
    const bool offered = *Run->ForAll != ExistingFileAction::Continue || !question.continueCaption.empty();
    return offered ? *Run->ForAll : ExistingFileAction::Skip;
  }
  question.forAllOffered = Run && Run->Left() > 0;
  const platform::ExistingFileAnswer answer = platform::AskAboutExistingFile(question);
  if (answer.forAll && Run) Run->ForAll = answer.action;
  // The program ends, or the run was ended, while the question was open: nothing more starts.
  if (platform::ApplicationTerminated() || (Run && Run->Aborted)) return ExistingFileAction::Skip;
  return answer.action;
}

}  // namespace session
