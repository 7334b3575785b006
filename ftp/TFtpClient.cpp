#include "ftp/TFtpClient.h"

#include <algorithm>

#include "platform/Messages.h"

namespace {
// How often a wait looks at the send queues while bytes wait in them.
constexpr std::int32_t kQueueLookMs = 250;
}  // namespace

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
bool TFtpClient::Mkd() { return CallAndWait(&TCustomFtpCli::MkdAsync); }
bool TFtpClient::Rmd() { return CallAndWait(&TCustomFtpCli::RmdAsync); }
bool TFtpClient::Ren() { return CallAndWait(&TCustomFtpCli::RenAsync); }

bool TFtpClient::ReportProgress() {
  const bool goOn = TCustomFtpCli::ReportProgress();
  MoveDeadline();
  return goOn;
}

void TFtpClient::ExtendWait() { MoveDeadline(); }

void TFtpClient::MoveDeadline() {
  WaitDeadline = platform::GetTickCount() + static_cast<std::uint32_t>(FTimeout) * 1000u;
}

std::int32_t TFtpClient::TimeLeft() {
  // The sockets note when bytes move, down to part of a chunk and to what the
  // peer takes from the system's send queue, so a store that trickles out over
  // a slow link is progress all the while it goes.
  for (TWSocket* socket : {ControlSocket, DataSocket}) {
    if (!socket) continue;
    const std::uint32_t silenceEnds = socket->TrafficTick() + static_cast<std::uint32_t>(FTimeout) * 1000u;
    if (static_cast<std::int32_t>(silenceEnds - WaitDeadline) > 0) WaitDeadline = silenceEnds;
  }
  return static_cast<std::int32_t>(WaitDeadline - platform::GetTickCount());
}

bool TFtpClient::BytesQueued() const {
  for (const TWSocket* socket : {ControlSocket, DataSocket})
    if (socket && socket->PlatformUnsent() > 0) return true;
  return false;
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
  MoveDeadline();
  bool gaveUp = false;
  // Done when the request has ended and its OnRequestDone has run, inside this
  // call; a request that a handler of it starts is waited for too.
  while (RequestPending()) {
    const std::int32_t left = TimeLeft();
    if (RequestRunning() && (platform::ApplicationTerminated() || (FTimeout > 0 && left < 0))) {
      GiveUp();
      gaveUp = true;
      continue;
    }
    // Wait inside the event loop for the next event, or until the deadline.
    // Bytes leave the system's send queue without an event: while some wait
    // there, a look every little while sees them go about when they do.
    const bool bounded = FTimeout > 0 && RequestRunning();
    platform::WaitForEvents(!bounded ? -1 : BytesQueued() ? std::min(left + 1, kQueueLookMs) : left + 1);
  }
  // A request that ended with an error code fails, whether the code came
  // from a reply or from the connection.
  return !gaveUp && ErrorCode == 0 && RequestResult == 0;
}

void TFtpClient::GiveUp() {
  // The request ends with 426, whatever state it had reached.
  ErrorCode = 426;
  AbortAsync();
  SetErrorMessage("426 Timeout");
  SetStatusCode(426);
}
