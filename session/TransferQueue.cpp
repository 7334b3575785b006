// The transfer queue's runs. A run takes FileQueue's entries from the last to
// the first. Each transfer's end reaches the dispatcher, which starts the next
// file inside the blocking call of the previous one; a file that starts no
// transfer (answered No, or unsafe to write) is passed over here, in a loop.

#include <QScopeGuard>

#include <algorithm>

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "session/FtpSession.h"
#include "session/LocalNames.h"

namespace session {

namespace {

// "?" when nothing is selected in the local tree, empty for a node not loaded yet.
bool IsFolderPath(const std::string& path) { return !path.empty() && path != "?"; }

}  // namespace

void FtpSession::UploadAll() {
  FtpClient1.SetHostDirName(View.RemoteFolder());
  FtpClient1.Cwd();
  SetChosenType();
  QueueCount = static_cast<int>(FileQueue.size());
  UploadNext();
}

void FtpSession::UploadNext() {
  const auto listAgain = View.ListAgainLater();
  while (TakeQueuedFile() && !UploadQueuedFile()) {
  }
  EndTransfer();
  // The folder is listed again, showing what arrived.
  listAgain();
}

bool FtpSession::UploadQueuedFile() {
  const std::string& entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  const std::string name = FileNamePart(entry);
  FtpClient1.SetHostFileName(View.Choices().ForceLowercase ? platform::AnsiLowerCase(name) : name);
  FtpClient1.SetLocalFileName(entry);
  View.Log("put " + entry + " " + FtpClient1.HostFileName());
  State.ProgressTicks = 0;
  View.ShowStatus("Uploading : " + entry);
  // The file as it is now, not as a list showed it when it was filled.
  State.TransferSize = platform::FileSize(entry).value_or(0);
  State.TransferActive = true;
  if (!View.RemoteFileListed(FtpClient1.HostFileName()))
    FtpClient1.Put();
  else if (platform::ConfirmYesNo("File allready exists, do you whant to append upload ? "))
    FtpClient1.Append();
  else
    return false;
  return true;
}

void FtpSession::DownloadAll() {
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
  DownloadNext();
}

void FtpSession::DownloadNext() {
  while (TakeQueuedFile() && !DownloadQueuedFile()) {
  }
  EndTransfer();
}

bool FtpSession::DownloadQueuedFile() {
  const std::string& entry = FileQueue[static_cast<std::size_t>(QueueCount)];
  FtpClient1.SetHostDirName(View.RemoteFolder());
  const std::string folder = View.LocalFolder();
  const std::string name = View.Choices().ForceLowercase ? platform::AnsiLowerCase(entry) : entry;
  // The server chose the name: one that would land outside the folder is not written.
  auto problem = ForeignNameProblem(name);
  if (!problem && !IsFolderPath(folder)) problem = "no local folder is selected";
  if (problem) {
    View.Log("Not downloaded: " + entry + " (" + *problem + ")");
    return false;
  }
  FtpClient1.SetLocalFileName(AppendSlash(folder) + name);
  FtpClient1.SetHostFileName(entry);
  View.Log("get " + entry + " " + FtpClient1.LocalFileName());
  State.ProgressTicks = 0;
  View.ShowStatus("Downloading : " + FtpClient1.LocalFileName());
  FtpClient1.Size();
  State.TransferSize = FtpClient1.SizeResult();
  State.TransferActive = true;
  if (!platform::FileExists(FtpClient1.LocalFileName()))
    FtpClient1.Get();
  else if (platform::ConfirmYesNo("Local file already exists! Do you whant to resume download ? "))
    FtpClient1.RestGet();
  else
    return false;
  return true;
}

void FtpSession::SetChosenType() {
  FtpClient1.SetBinary(View.Choices().Binary);
  FtpClient1.TypeSet();
}

bool FtpSession::TakeQueuedFile() {
  // The queue may have been refilled meanwhile; no entry is taken twice or past its end.
  QueueCount = std::min(QueueCount, static_cast<int>(FileQueue.size())) - 1;
  if (QueueCount < 0) {
    QueueCount = 0;
    return false;
  }
  if (FtpClient1.ControlConnected()) return true;
  // Nothing more can be sent: the log names what is missing.
  for (int i = QueueCount; i >= 0; --i)
    View.Log("Not transferred, the connection is closed: " + FileQueue[static_cast<std::size_t>(i)]);
  QueueCount = 0;
  return false;
}

void FtpSession::EndTransfer() {
  State.TransferActive = false;
  View.ShowStatus(FtpClient1.ControlConnected() ? ConnectedStatus() : "Not Connected");
  View.ShowProgress(0);
}

}  // namespace session
