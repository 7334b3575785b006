// The download that the command line asks for.

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "session/FtpSession.h"
#include "session/LocalNames.h"

namespace session {

void FtpSession::DownloadFromCommandLine() {
  const std::string localFile = State.CommandLine.size() > 1 ? State.CommandLine[1] : std::string();
  FtpClient1.SetHostFileName(State.UrlDir + "/" + State.UrlFile);
  FtpClient1.SetLocalFileName(localFile);
  State.ProgressTicks = 0;
  View.ShowStatus("Downloading : " + FileNamePart(localFile));
  try {
    // The type the user chose, not the text type that the last listing left.
    SetChosenType();
    FtpClient1.Size();
    State.TransferSize = FtpClient1.SizeResult();
    State.TransferActive = true;
    if (!platform::FileExists(localFile))
      FtpClient1.Get();
    else if (platform::ConfirmYesNo("Local file already exists! Do you whant to resume download ?"))
      FtpClient1.RestGet();
  } catch (const std::exception&) {
    platform::ShowMessage("Error getting file. ");
  }
  EndTransfer();
}

}  // namespace session
