// The download that the command line asks for, and opening a local file.

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Shell.h"
#include "session/LocalNames.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// The longest path the shell takes.
constexpr std::size_t kLongestShellPath = 1023;

}  // namespace

void TForm1::DownloadFromCommandLine() {
  const std::string localFile = State.CommandLine.size() > 1 ? State.CommandLine[1] : std::string();
  FtpClient1->SetHostFileName(State.UrlDir + "/" + State.UrlFile);
  FtpClient1->SetLocalFileName(localFile);
  State.ProgressTicks = 0;
  TransferForm.StatusBar1->SetPanelText(1, platform::FromAnsi("Downloading : " + session::FileNamePart(localFile)));
  try {
    // The type the user chose, not the text type that the last listing left.
    SetChosenType();
    FtpClient1->Size();
    State.TransferSize = FtpClient1->SizeResult();
    State.TransferActive = true;
    if (!platform::FileExists(localFile))
      FtpClient1->Get();
    else if (platform::ConfirmYesNo("Local file already exists! Do you whant to resume download ?"))
      FtpClient1->RestGet();
  } catch (const std::exception&) {
    platform::ShowMessage("Error getting file. ");
  }
  EndTransfer();
}

void TForm1::OpenWithShell(const std::string& path) {
  if (path.size() > kLongestShellPath) {
    platform::ShowMessage("Cannot open a file whose path is longer than 1023 characters.");
    return;
  }
  if (platform::AnsiLowerCase(session::FileExtension(path)) == ".exe")
    platform::WinExec("\"" + path + "\"", platform::SW_SHOWNORMAL);
  else
    platform::ShellExecuteA(0, "open", path, "", "", platform::SW_SHOWNORMAL);
}
