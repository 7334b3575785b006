// The control connection and the request machine.

#include "ftp/TCustomFtpCli.h"

#include <cstring>

#include "ftp/ReplyParsing.h"

namespace {

// Share flags of a local file open, in the order of TFtpShareMode.
constexpr int kShareFlags[] = {0x00, 0x10, 0x20, 0x30, 0x40};

}  // namespace

std::string SocketErrorText(std::uint16_t Error) {
  return WSocketErrorText(Error) + " (Winsock error #" + std::to_string(Error) + ")";
}

TCustomFtpCli::TCustomFtpCli(QObject* AOwner)
    : TComponent(AOwner),
      NotifyWindow([this](platform::UINT msg, platform::WPARAM, platform::LPARAM l) { HandleNotifyMessage(msg, l); }) {
  FTransferType = 'I';
  FPort = "ftp";
  FState = TFtpClientState::ftpStateReady;
  SetShareMode(TFtpShareMode::ftpShareExclusive);

  ControlSocket = new TWSocket(this);
  ControlSocket->OnDnsLookupDone = [this](QObject* s, std::uint16_t e) { ControlLookupDone(s, e); };
  ControlSocket->OnSessionConnected = [this](QObject* s, std::uint16_t e) { ControlSessionConnected(s, e); };
  ControlSocket->OnDataAvailable = [this](QObject* s, std::uint16_t e) { ControlDataAvailable(s, e); };
  ControlSocket->OnSessionClosed = [this](QObject* s, std::uint16_t e) { ControlSessionClosed(s, e); };
  ControlSocket->OnTlsDone = [this](QObject*, std::uint16_t e) { ControlTlsDone(e); };
  DataSocket = new TWSocket(this, kTransferBlockSize);
  QObject::connect(ControlSocket, &QObject::destroyed, [this] { ControlSocket = nullptr; });
  QObject::connect(DataSocket, &QObject::destroyed, [this] { DataSocket = nullptr; });
}

TCustomFtpCli::~TCustomFtpCli() {
  Destroying();  // from here on the notify window's messages are dropped
  *FAlive = false;
  // The sockets go first, while this object is whole; none of their events reaches it.
  for (TWSocket* s : {ControlSocket, DataSocket}) {
    if (!s) continue;
    s->disconnect(this);
    s->OnDnsLookupDone = nullptr;
    s->OnSessionConnected = nullptr;
    s->OnSessionAvailable = nullptr;
    s->OnDataAvailable = nullptr;
    s->OnDataSent = nullptr;
    s->OnSessionClosed = nullptr;
    s->OnTlsDone = nullptr;
    delete s;
  }
}

TFtpShareMode TCustomFtpCli::ShareMode() const {
  for (int i = 0; i < 5; ++i)
    if (kShareFlags[i] == FShareFlags) return static_cast<TFtpShareMode>(i);
  return TFtpShareMode::ftpShareExclusive;
}

void TCustomFtpCli::SetShareMode(TFtpShareMode mode) { FShareFlags = kShareFlags[static_cast<int>(mode)]; }

bool TCustomFtpCli::ControlConnected() const {
  return ControlSocket && ControlSocket->State() != TSocketState::wsClosed;
}

void TCustomFtpCli::HandleNotifyMessage(platform::UINT msg, platform::LPARAM lParam) {
  if (IsDestroying()) return;
  if (msg == MsgRequestDone) {
    --DoneMessagesQueued;
    if (OnRequestDone) OnRequestDone(this, FRequestType, static_cast<std::uint16_t>(lParam & 0xFFFF));
  } else if (msg == MsgStartSending) {
    TransferStart = platform::GetTickCount();
    SendNextChunk(DataSocket, 0);
  } else if (msg == MsgCheckCertificate) {
    CheckCertificate(static_cast<int>(lParam));
  }
}

// --- Log and state ---------------------------------------------------------

void TCustomFtpCli::DisplayText(const std::string& Msg) {
  if (!OnDisplay) return;
  std::string copy = Msg;
  OnDisplay(this, copy);
}

void TCustomFtpCli::DisplayReply() { DisplayText("< " + FLastResponse); }

void TCustomFtpCli::KeepErrorMessage() {
  if (FErrorMessage.empty()) FErrorMessage = FLastResponse;
}

void TCustomFtpCli::EnsureIdle() {
  if (FState != TFtpClientState::ftpStateReady && FState != TFtpClientState::ftpStateStepDone)
    throw FtpException("FTP component not ready");
}

void TCustomFtpCli::EnterState(TFtpClientState NewState) {
  if (NewState == FState) return;
  FState = NewState;
  if (OnStateChange) OnStateChange(this);
}

// --- Commands and replies --------------------------------------------------

void TCustomFtpCli::CheckCommandLine(const std::string& Cmd) {
  // A name from a listing, a URL or a field must never carry a second command.
  const auto lineBreak = Cmd.find_first_of("\r\n");
  if (lineBreak == std::string::npos) return;
  // A password is shown nowhere, not even in part.
  throw FtpException("Command contains a line break: " + (Cmd.starts_with("PASS ") ? "PASS" : Cmd.substr(0, lineBreak)));
}

void TCustomFtpCli::SendCommand(const std::string& Cmd) {
  std::string line = Cmd;
  if (OnCommand) OnCommand(this, line);
  DisplayText("> " + line);
  if (ControlSocket->State() == TSocketState::wsConnected) ControlSocket->SendString(line + "\r\n");
}

void TCustomFtpCli::StartCommand(TFtpRequest RqType, const std::string& Cmd, std::initializer_list<int> Codes,
                                 Handler After) {
  CheckCommandLine(Cmd);
  EnsureIdle();
  if (!SessionOpen) throw FtpException("FTP component not connected");
  if (!InSequence) FRequestType = RqType;
  int i = 0;
  for (int code : Codes) AcceptedCodes[i++] = code;
  AcceptedCodes[i] = 0;
  RequestDoneSent = false;
  FNext = &TCustomFtpCli::HandleCommandReply;
  AfterReply = After;
  EnterState(TFtpClientState::ftpStateAwaitingReply);
  SendCommand(Cmd);
}

bool TCustomFtpCli::ParseReplyCode() {
  DisplayReply();
  int code = 0;
  const ReplyLineKind kind = ClassifyReplyLine(FLastResponse, code);
  if (kind == ReplyLineKind::Malformed) {
    EndSession("Invalid reply: " + FLastResponse);
    return false;
  }
  if (kind == ReplyLineKind::Text) return false;
  FStatusCode = code;
  return kind == ReplyLineKind::Final;
}

void TCustomFtpCli::HandleCommandReply() {
  if (!ParseReplyCode()) return;
  if (AcceptedCodes[0] == 0) {
    ErrorCode = FStatusCode < 500 ? 0 : static_cast<std::uint16_t>(FStatusCode);
  } else {
    ErrorCode = static_cast<std::uint16_t>(FStatusCode);
    for (int i = 0; AcceptedCodes[i] != 0; ++i)
      if (AcceptedCodes[i] == FStatusCode) {
        ErrorCode = 0;
        break;
      }
  }
  if (ErrorCode != 0) KeepErrorMessage();
  if (ErrorCode == 0) ExtractReplyResult();
  if (AfterReply) {
    (this->*AfterReply)();
    return;
  }
  FinishRequest(ErrorCode);
}

void TCustomFtpCli::ExtractReplyResult() {
  std::size_t pos = 0;
  switch (CurrentStep) {
    case TFtpStep::stepSize:
      ParseInteger(FLastResponse, pos);
      FSizeResult = ParseInteger(FLastResponse, pos);
      if (const auto size = ParseSizeReply(FLastResponse)) {
        SizeAnswer = *size;
        SizeAnswerFile = FHostFileName;
      }
      break;
    case TFtpStep::stepCwd:
    case TFtpStep::stepMkd:
    case TFtpStep::stepPwd:
    case TFtpStep::stepCDup:
      ParseInteger(FLastResponse, pos);
      FDirResult = ParseQuotedString(FLastResponse, pos);
      break;
    default:
      break;
  }
}

void TCustomFtpCli::FinishRequest(std::uint16_t Error) {
  if (RequestDoneSent) return;
  RequestDoneSent = true;
  if (Error == 0 && ContinueSequence) {
    if (FState != TFtpClientState::ftpStateAborting) EnterState(TFtpClientState::ftpStateStepDone);
    (this->*ContinueSequence)();
    return;
  }
  EnterState(TFtpClientState::ftpStateReady);
  if (DataSocket->State() != TSocketState::wsClosed) DataSocket->Close();
  // A request that ends before its transfer did (the control connection went
  // away, say) leaves the user's file as it was.
  AbandonLocalFile();
  if (InSequence && SavedStatusCode >= 0) {
    FLastResponse = SavedResponse;
    FStatusCode = SavedStatusCode;
  }
  EndSequence();
  RequestResult = Error;
  if (platform::PostMessageA(NotifyWindow.Handle(), MsgRequestDone, 0, Error)) ++DoneMessagesQueued;
}

void TCustomFtpCli::FailRequest(std::uint16_t Code, const std::string& Why) {
  DisplayText("! " + Why);
  FErrorMessage = Why;
  ErrorCode = Code;
  // Between two steps the last step has ended, not the request.
  RequestDoneSent = false;
  FinishRequest(ErrorCode);
}

void TCustomFtpCli::EndSession(const std::string& Why) {
  DisplayText("! " + Why);
  if (RequestRunning()) {
    FErrorMessage = Why;
    ErrorCode = kClientFailure;
  }
  // Closing ends the running request with that code; without a connection to
  // close, FinishRequest does.
  ControlSocket->Close();
  FinishRequest(ErrorCode);
}

// --- Control connection ----------------------------------------------------

void TCustomFtpCli::OpenAsync() {
  EnsureIdle();
  if (SessionOpen) throw FtpException("FTP component already connected");
  if (!InSequence) FRequestType = TFtpRequest::OpenAsync;
  CurrentStep = TFtpStep::stepOpen;
  RequestDoneSent = false;
  ReplyStart = ReplyLength = 0;
  ReplyLines = 0;
  ReplyBytes = 0;
  ErrorCode = 0;
  SizeAnswer = -1;
  FFeatures = {};
  MlsdRefused = false;
  ForgetSessionTls();
  EnterState(TFtpClientState::ftpStateResolving);
  ControlSocket->DnsLookup(FHostName);
}

void TCustomFtpCli::MakeUpSocketErrorResponse(std::uint16_t Error) {
  FLastResponse = "500 " + SocketErrorText(Error);
  FStatusCode = 500;
}

void TCustomFtpCli::ControlLookupDone(QObject*, std::uint16_t Error) {
  if (Error != 0) {
    MakeUpSocketErrorResponse(Error);
    KeepErrorMessage();
    FinishRequest(Error);
    return;
  }
  ControlSocket->SetAddr(ControlSocket->DnsResult());
  ControlSocket->SetProto("tcp");
  const bool implicitDefault = FEncryption == TFtpEncryption::ftpTlsImplicit && FPort == "ftp";
  ControlSocket->SetPort(implicitDefault ? "990" : FPort);
  EnterState(TFtpClientState::ftpStateAwaitingWelcome);
  try {
    ControlSocket->Connect();
  } catch (const ESocketException& e) {
    // A port that names no service, say: the request ends here, not by the time-out.
    EndSession(e.what());
  }
}

void TCustomFtpCli::ControlSessionConnected(QObject*, std::uint16_t Error) {
  if (Error == 0) {
    SessionOpen = true;
    // Implicit TLS: the server waits for our handshake before its welcome.
    if (FEncryption == TFtpEncryption::ftpTlsImplicit) StartControlTls();
    return;
  }
  MakeUpSocketErrorResponse(Error);
  ContinueSequence = nullptr;
  FinishRequest(Error);
  ControlSocket->Close();
  EnterState(TFtpClientState::ftpStateReady);
}

void TCustomFtpCli::ControlDataAvailable(QObject*, std::uint16_t Error) {
  // What is left of earlier reads, the start of a line, moves to the front first.
  if (ReplyStart > 0) {
    std::memmove(ReplyBuffer, ReplyBuffer + ReplyStart, ReplyLength);
    ReplyStart = 0;
  }
  const int n = ControlSocket->Receive(ReplyBuffer + ReplyLength, kReplyBufferSize - ReplyLength);
  // Nothing read: the server's close comes as the socket's close event, with its error.
  if (n <= 0) return;
  ReplyLength += n;
  HandleReplyLines(Error);
}

void TCustomFtpCli::HandleReplyLines(std::uint16_t Error) {
  // A line may end the session; what follows it is then left alone.
  while (ControlSocket->State() == TSocketState::wsConnected) {
    // Lines are found by length: a NUL is an ordinary byte.
    const char* start = ReplyBuffer + ReplyStart;
    const auto* end = static_cast<const char*>(std::memchr(start, '\n', ReplyLength));
    if (!end) {
      if (ReplyLength == kReplyBufferSize) EndSession("Reply line too long");
      return;
    }
    const int taken = static_cast<int>(end - start) + 1;
    // Lines end in CR LF; some servers end them in LF alone.
    const int lineLength = taken - (taken > 1 && start[taken - 2] == '\r' ? 2 : 1);
    FLastResponse.assign(start, lineLength);
    // Taken from the front without moving the rest: a long reply costs no more per line than a short one.
    ReplyStart += taken;
    ReplyLength -= taken;
    if (!CountReplyLine(taken)) return;
    if (OnResponse) OnResponse(this);
    HandleReplyLine(Error);
  }
}

bool TCustomFtpCli::CountReplyLine(std::size_t Bytes) {
  ++ReplyLines;
  ReplyBytes += static_cast<std::int64_t>(Bytes);
  if (ReplyLines > kMaxReplyLines || ReplyBytes > kMaxReplyBytes) {
    EndSession("Reply too long (more than " + std::to_string(kMaxReplyLines) + " lines or 1 MiB)");
    return false;
  }
  int code = 0;
  if (ClassifyReplyLine(FLastResponse, code) == ReplyLineKind::Final) {
    ReplyLines = 0;
    ReplyBytes = 0;
  }
  return true;
}

void TCustomFtpCli::HandleReplyLine(std::uint16_t Error) {
  switch (FState) {
    case TFtpClientState::ftpStateAwaitingWelcome:
      if (!ParseReplyCode()) return;
      if (FStatusCode != 220) {
        KeepErrorMessage();
        ErrorCode = static_cast<std::uint16_t>(FStatusCode);
        ControlSocket->Close();
        return;
      }
      EnterState(TFtpClientState::ftpStateConnected);
      if (OnSessionConnected) OnSessionConnected(this, Error);
      FinishRequest(0);
      return;
    case TFtpClientState::ftpStateAwaitingReply:
      if (!FNext) throw FtpException("Program error: FNext is nil");
      (this->*FNext)();
      return;
    default:
      DisplayReply();
      return;
  }
}

void TCustomFtpCli::ControlSessionClosed(QObject*, std::uint16_t Error) {
  ForgetSessionTls();
  if (SessionOpen) {
    SessionOpen = false;
    if (FState != TFtpClientState::ftpStateAborting) EnterState(TFtpClientState::ftpStateClosed);
    if (OnSessionClosed) OnSessionClosed(this, Error);
  }
  if (FState != TFtpClientState::ftpStateAborting) EnterState(TFtpClientState::ftpStateStepDone);
  if (!RequestRunning()) return;
  // The server's close is its answer to QUIT; any other request it cuts short has failed.
  if (ErrorCode == 0 && CurrentStep != TFtpStep::stepQuit) {
    ErrorCode = Error != 0 ? Error : static_cast<std::uint16_t>(platform::WSAECONNRESET);
    FErrorMessage = !ControlSocket->TlsError().empty() ? ControlSocket->TlsError()
                    : Error != 0                       ? SocketErrorText(Error)
                                                       : "Connection closed by the server";
  }
  FinishRequest(ErrorCode);
}

void TCustomFtpCli::CloseAfterQuit() { ControlSocket->Close(); }

void TCustomFtpCli::AbortAsync() {
  const bool resolving = FState == TFtpClientState::ftpStateResolving;
  ForgetSessionTls();
  EnterState(TFtpClientState::ftpStateAborting);
  // Cancelling the lookup ends the request with its own code.
  if (resolving) ControlSocket->CancelDnsLookup();
  // Whatever else runs did not finish.
  if (RequestRunning() && ErrorCode == 0) {
    ErrorCode = 426;
    FErrorMessage = "426 Operation aborted.";
  }
  if (ControlSocket->State() != TSocketState::wsClosed) ControlSocket->Close();
  if (DataSocket->State() != TSocketState::wsClosed) DataSocket->Close();
  AbandonLocalFile();
  SessionOpen = false;
  // Closing ended the request, unless the control connection was gone already.
  FinishRequest(ErrorCode);
  EnterState(TFtpClientState::ftpStateReady);
}
