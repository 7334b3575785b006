#include "ftp/TFtpClient.h"

#include "platform/Messages.h"

TFtpClient::TFtpClient(QObject* AOwner) : TCustomFtpCli(AOwner) { FTimeout = 15; }

bool TFtpClient::Connect() { return CallAndWait(&TCustomFtpCli::ConnectAsync); }
bool TFtpClient::Cwd() { return CallAndWait(&TCustomFtpCli::CwdAsync); }
bool TFtpClient::Pwd() { return CallAndWait(&TCustomFtpCli::PwdAsync); }
bool TFtpClient::TypeSet() { return CallAndWait(&TCustomFtpCli::TypeSetAsync); }
bool TFtpClient::Quit() { return CallAndWait(&TCustomFtpCli::QuitAsync); }
bool TFtpClient::Abort() { return CallAndWait(&TCustomFtpCli::AbortAsync); }
bool TFtpClient::RestGet() { return CallAndWait(&TCustomFtpCli::RestGetAsync); }
bool TFtpClient::Get() { return CallAndWait(&TCustomFtpCli::GetAsync); }
bool TFtpClient::Put() { return CallAndWait(&TCustomFtpCli::PutAsync); }
bool TFtpClient::Append() { return CallAndWait(&TCustomFtpCli::AppendAsync); }
bool TFtpClient::Dir() { return CallAndWait(&TCustomFtpCli::DirAsync); }
bool TFtpClient::Dele() { return CallAndWait(&TCustomFtpCli::DeleAsync); }
bool TFtpClient::Size() { return CallAndWait(&TCustomFtpCli::SizeAsync); }

bool TFtpClient::ReportProgress() {
  const bool goOn = TCustomFtpCli::ReportProgress();
  if (FTimeout > 0) WaitDeadline = platform::GetTickCount() + static_cast<std::uint32_t>(FTimeout) * 1000u;
  return goOn;
}

bool TFtpClient::CallAndWait(void (TCustomFtpCli::*Operation)()) {
  try {
    (this->*Operation)();
    return WaitForReady();
  } catch (const std::exception&) {
    return false;
  }
}

bool TFtpClient::WaitForReady() {
  WaitDeadline = platform::GetTickCount() + static_cast<std::uint32_t>(FTimeout) * 1000u;
  for (;;) {
    // A request that ended with an error code fails, whether the code came
    // from a reply or from the connection.
    if (State() == TFtpClientState::ftpStateReady) return ErrorCode == 0 && RequestResult == 0;
    if (platform::ApplicationTerminated()) break;
    const auto now = platform::GetTickCount();
    const auto left = static_cast<std::int32_t>(WaitDeadline - now);
    if (FTimeout > 0 && left < 0) break;
    // Wait inside the event loop for the next event, or until the deadline.
    platform::WaitForEvents(FTimeout > 0 ? left + 1 : -1);
    // The event loop delivers what a message handler posts only in its next
    // pass; one more pass lets OnRequestDone of the request that just ended run
    // inside this call, before it returns.
    if (State() == TFtpClientState::ftpStateReady) platform::ProcessMessages();
  }
  AbortAsync();
  SetErrorMessage("426 Timeout");
  SetStatusCode(426);
  return false;
}
