// The transfer queue's runs. A run takes FileQueue's entries from the last to
// the first, in a loop: each file starts once the previous one's blocking call
// has returned, so a run of any length waits one level deep. A file that
// starts no transfer (skipped, or unsafe to write) is passed over.

#include <QScopeGuard>

#include <algorithm>

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "session/FtpSession.h"
#include "session/LocalNames.h"

namespace session {

namespace {

// "?" when nothing is selected in the local tree, empty for a node not loaded yet.
bool IsFolderPath(const std::string& path) { return !path.empty() && path != "?"; }

}  // namespace

void FtpSession::UploadAll() {
  if (RunUnderWay()) return;
  FtpClient1.SetHostDirName(View.RemoteFolder());
  FtpClient1.Cwd();
  SetChosenType();
  QueueCount = static_cast<int>(FileQueue.size());
  const auto listAgain = View.ListAgainLater();
  RunWith(false, [this] {
    Run->SetFiles(QueueCount);
    while (UploadNext()) {
    }
  });
  // The folder is listed again, once, showing what arrived.
  listAgain();
}

bool FtpSession::UploadNext() {
  if (!TakeQueuedFile()) return false;
  UploadQueuedFile();
  EndTransfer();
  return true;
}

void FtpSession::UploadQueuedFile() {
  const std::string entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  const std::string name = FileNamePart(entry);
  const std::string remote = View.Choices().ForceLowercase ? platform::AnsiLowerCase(name) : name;
  UploadFile(entry, remote, View.RemoteFileListed(remote));
}

void FtpSession::DownloadAll() {
  if (RunUnderWay()) return;
  QueueCount = 0;
  if (!IsFolderPath(View.LocalFolder())) {
    platform::ShowMessage("Select a folder in the local tree to download into.");
    return;
  }
  // However the run ends, the local list shows what arrived, and only that.
  const auto refill = qScopeGuard([this] { View.LocalFilesChanged(); });
  SetChosenType();
  QueueCount = static_cast<int>(FileQueue.size());
  View.Log("Filenames count: " + std::to_string(QueueCount));
  RunWith(false, [this] {
    Run->SetFiles(QueueCount);
    while (DownloadNext()) {
    }
  });
}

bool FtpSession::DownloadNext() {
  if (!TakeQueuedFile()) return false;
  DownloadQueuedFile();
  EndTransfer();
  return true;
}

void FtpSession::DownloadQueuedFile() {
  const std::string entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  FtpClient1.SetHostDirName(View.RemoteFolder());
  const std::string folder = View.LocalFolder();
  const std::string name = View.Choices().ForceLowercase ? platform::AnsiLowerCase(entry) : entry;
  // The server chose the name: one that would land outside the folder is not written.
  auto problem = ForeignNameProblem(name);
  if (!problem && !IsFolderPath(folder)) problem = "no local folder is selected";
  if (problem)
    Refuse("Not downloaded: ", entry, *problem);
  else
    DownloadFile(entry, AppendSlash(folder) + name);
}

void FtpSession::SetChosenType() {
  FtpClient1.SetBinary(View.Choices().Binary);
  FtpClient1.TypeSet();
}

bool FtpSession::RunWith(bool folders, const std::function<void()>& body) {
  Run.emplace(folders);
  const auto ended = qScopeGuard([this] {
    for (const std::string& line : Run->Summary()) View.Log(line);
    Run.reset();
    View.ShowProgressText({});
  });
  body();
  return Run->Complete();
}

bool FtpSession::RunMustStop() const {
  return !FtpClient1.ControlConnected() || platform::ApplicationTerminated() || (Run && Run->Aborted);
}

void FtpSession::LeaveFiles(const std::vector<std::string>& names) {
  // Nothing more can be sent: the log names what is missing.
  if (!FtpClient1.ControlConnected())
    for (const std::string& name : names) View.Log("Not transferred, the connection is closed: " + name);
  if (Run) Run->CountNotStarted(static_cast<int>(names.size()));
}

bool FtpSession::TakeQueuedFile() {
  // The queue may have been refilled meanwhile; no entry is taken twice or past its end.
  QueueCount = std::min(QueueCount, static_cast<int>(FileQueue.size())) - 1;
  if (QueueCount < 0) {
    QueueCount = 0;
    return false;
  }
  if (RunMustStop()) {
    LeaveFiles(std::vector<std::string>(FileQueue.rend() - QueueCount - 1, FileQueue.rend()));
    QueueCount = 0;
    return false;
  }
  if (Run) Run->StartFile(QueueCount);
  return true;
}

bool FtpSession::EndsRun() const { return !Run || (!Run->OfFolders() && Run->Left() == 0); }

void FtpSession::AbortRun() {
  if (Run) Run->Aborted = true;
}

void FtpSession::EndTransfer() {
  State.TransferActive = false;
  View.ShowStatus(FtpClient1.ControlConnected() ? ConnectedStatus() : "Not Connected");
  View.ShowProgress(0);
  // A run's figures stay until it ends: its next file follows at once.
  if (!Run) View.ShowProgressText({});
}

}  // namespace session
