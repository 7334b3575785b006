// The data connection: PORT, retrievals into a local file and stores from one.
// Passive mode's connection is made in FtpPassive.cpp.

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "ftp/ReplyParsing.h"
#include "ftp/TCustomFtpCli.h"
#include "platform/Folders.h"
#include "platform/Sockets.h"

namespace {

// The open file, or nothing with why set to the reason.
std::unique_ptr<platform::FileStream> OpenLocal(const std::string& name, platform::UINT mode, std::string& why) {
  try {
    return std::make_unique<platform::FileStream>(name, mode);
  } catch (const platform::EFileError& e) {
    why = e.what();
    return nullptr;
  }
}

std::unique_ptr<platform::FileStream> OpenLocal(const std::string& name, platform::UINT mode) {
  std::string why;
  return OpenLocal(name, mode, why);
}

// A name beside the file that nothing has yet, for the copy that replaces it.
std::string PartialFileNameFor(const std::string& name) {
  std::string candidate = name + ".part";
  for (int i = 1; platform::GetFileAttributesA(candidate.c_str()) != platform::INVALID_FILE_ATTRIBUTES; ++i)
    candidate = name + ".part" + std::to_string(i);
  return candidate;
}

std::uint32_t LocalAddress(TWSocket& socket) {
  sockaddr_in addr{};
  int len = sizeof addr;
  socket.GetSockName(addr, len);
  return addr.sin_addr.s_addr;
}

}  // namespace

// --- PORT --------------------------------------------------------------------

void TCustomFtpCli::PortAsync() {
  // Refused before a listening socket is opened for nothing.
  EnsureIdle();
  if (!SessionOpen) throw FtpException("FTP component not connected");
  UnbindDataSocket();
  PassiveData = FPassive;
  if (PassiveData) {
    RequestPassive();
    return;
  }
  // Listen where the server reaches us, not on every interface.
  const std::uint32_t local = LocalAddress(*ControlSocket);
  in_addr localAddr{local};
  DataSocket->SetProto("tcp");
  DataSocket->SetAddr(inet_ntoa(localAddr));
  DataSocket->SetPort("0");
  DataSocket->SetLingerOnOff(TSocketLingerOnOff::wsLingerOn);
  DataSocket->SetLingerTimeout(10);
  CurrentStep = TFtpStep::stepPort;
  try {
    DataSocket->Listen();
  } catch (const ESocketException&) {
    // No data port to offer (no descriptor left, say): the request fails with the socket's error.
    if (!InSequence) FRequestType = TFtpRequest::PortAsync;
    const auto error = static_cast<std::uint16_t>(DataSocket->LastError());
    FailRequest(error, "Cannot open a data port: " + SocketErrorText(error));
    return;
  }

  sockaddr_in bound{};
  int len = sizeof bound;
  DataSocket->GetSockName(bound, len);
  const unsigned p = ntohs(bound.sin_port);
  char cmd[64];
  if (ControlSocket->RemoteIPv4() == inet_addr("127.0.0.1")) {
    std::snprintf(cmd, sizeof cmd, "PORT 127,0,0,1,%u,%u", p / 256, p % 256);
  } else {
    const auto* a = reinterpret_cast<const unsigned char*>(&local);
    std::snprintf(cmd, sizeof cmd, "PORT %u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], p / 256, p % 256);
  }
  StartCommand(TFtpRequest::PortAsync, cmd, {200, 227});
}

void TCustomFtpCli::UnbindDataSocket() {
  // Some servers connect as soon as they have the PORT command, before the
  // transfer command is even sent: such a connection waits until the transfer
  // starts, or it would be lost.
  DataConnectionPending = false;
  DataSocket->OnSessionAvailable = [this](QObject*, std::uint16_t) { DataConnectionPending = true; };
  DataSocket->OnSessionClosed = nullptr;
  DataSocket->OnDataAvailable = nullptr;
  DataSocket->OnDataSent = nullptr;
  DataSocket->OnTlsDone = nullptr;
}

void TCustomFtpCli::TakePendingDataConnection(void (TCustomFtpCli::*Accept)(QObject*, std::uint16_t)) {
  if (!DataConnectionPending) return;
  DataConnectionPending = false;
  (this->*Accept)(DataSocket, 0);
  // A passive connection that the server closed before the command has ended
  // unseen: the transfer learns of it now.
  if (PassiveData && DataSocket->State() == TSocketState::wsClosed && DataSocket->OnSessionClosed)
    DataSocket->OnSessionClosed(DataSocket, 0);
}

bool TCustomFtpCli::AcceptDataConnection() {
  // In passive mode the connection is ours, made before the transfer command.
  if (PassiveData) return true;
  platform::SOCKET h;
  try {
    h = DataSocket->Accept();
  } catch (const ESocketException&) {
    // The listening socket is of no more use; the server's reply to the
    // transfer ends the request, with this error.
    const auto error = static_cast<std::uint16_t>(DataSocket->LastError());
    KeepTransferError(error, "Cannot accept the data connection: " + SocketErrorText(error));
    DataSocket->Close();
    return false;
  }
  if (h == platform::INVALID_SOCKET) return false;
  // Accept wrote the peer's address into the socket's record. Only the server
  // may deliver or take the file; anyone else is turned away and we go on listening.
  if (DataSocket->RemoteIPv4() != ControlSocket->RemoteIPv4()) {
    platform::closesocket(h);
    DisplayText("! Data connection from a foreign address refused");
    return false;
  }
  DataSocket->Close();
  DataSocket->Dup(h);
  return true;
}

void TCustomFtpCli::FreeLocalFile() { LocalFile.reset(); }

bool TCustomFtpCli::CompleteLocalFile() {
  FreeLocalFile();
  LocalFileCreated = false;
  if (PartialFileName.empty()) return true;
  const std::string partial = std::move(PartialFileName);
  PartialFileName.clear();
  if (platform::MoveFileExA(partial.c_str(), FLocalFileName.c_str(), platform::MOVEFILE_REPLACE_EXISTING)) return true;
  platform::DeleteFileA(partial.c_str());
  FErrorMessage = "Unable to replace local file " + FLocalFileName;
  DisplayText("! " + FErrorMessage);
  return false;
}

void TCustomFtpCli::AbandonLocalFile() {
  FreeLocalFile();
  // The file the user had is all that remains; a new file keeps what arrived,
  // for a resume, unless nothing did. A listing is never resumed, and one cut
  // at its bound leaves no listing file at all, not even an older one.
  const bool listing = DataCommand != "RETR";
  if (!PartialFileName.empty())
    platform::DeleteFileA(PartialFileName.c_str());
  else if (LocalFileCreated && (FByteCount == 0 || listing))
    platform::DeleteFileA(FLocalFileName.c_str());
  if (listing && ListingTooLong) platform::DeleteFileA(FLocalFileName.c_str());
  PartialFileName.clear();
  LocalFileCreated = false;
  ListingTooLong = false;
}

void TCustomFtpCli::KeepTransferError(std::uint16_t Code, const std::string& Why) {
  if (TransferError != 0) return;
  TransferError = Code;
  FErrorMessage = Why;
}

void TCustomFtpCli::KeepDataSocketError(std::uint16_t Error) {
  const std::string& tls = DataSocket->TlsError();
  KeepTransferError(Error, "Data connection: " + (tls.empty() ? SocketErrorText(Error) : tls));
}

// --- Retrieval ---------------------------------------------------------------

void TCustomFtpCli::GetStep() { StartRetrieve(TFtpRequest::GetAsync); }
void TCustomFtpCli::DirStep() { StartRetrieve(TFtpRequest::DirAsync); }
void TCustomFtpCli::LsStep() { StartRetrieve(TFtpRequest::LsAsync); }

void TCustomFtpCli::StartRetrieve(TFtpRequest Kind) {
  const bool mlsd = Kind == TFtpRequest::DirAsync && FFeatures.Mlsd && !MlsdRefused;
  const std::string command = mlsd                              ? "MLSD"
                              : Kind == TFtpRequest::DirAsync ? "LIST"
                              : Kind == TFtpRequest::LsAsync  ? "NLST"
                                                              : "RETR";
  if (!SessionOpen) throw FtpException(command + ": not connected");
  if (FLocalFileName.empty() && !FDisplayFileFlag) throw FtpException("LocalFileName empty");
  const std::string line = FHostFileName.empty() ? command : command + " " + FHostFileName;
  CheckCommandLine(line);
  if (!InSequence) FRequestType = Kind;
  if (Kind == TFtpRequest::DirAsync) FListedWithMlsd = mlsd;
  TransferBuffer.resize(kTransferBlockSize);
  DataCommand = command;
  FinalReplySeen = false;
  GetDataClosed = false;
  RequestDoneSent = false;
  FByteCount = 0;
  TransferError = 0;
  AbortRequested = false;
  ListingLineEnds = 0;
  ListingLineOpen = ListingEndsInCR = ListingTooLong = false;
  // The file must come to the size the server gave for it, unless its reply to RETR announces another.
  AnnouncedSize = command == "RETR" && SizeAnswer >= 0 && SizeAnswerFile == FHostFileName ? SizeAnswer : -1;
  SizeAnswer = -1;
  DataSocket->OnSessionAvailable = [this](QObject* s, std::uint16_t e) { RetrieveAccept(s, e); };
  if (!FDisplayFileFlag) {
    std::string why;
    LocalFile = OpenRetrieveFile(why);
    if (!LocalFile) {
      if (!why.empty()) DisplayText("! " + why);
      FLastResponse = "Unable to open local file " + FLocalFileName;
      FStatusCode = 550;
      KeepErrorMessage();
      DataSocket->Close();
      ErrorCode = 550;
      FinishRequest(550);
      return;
    }
  }
  EnterState(TFtpClientState::ftpStateAwaitingReply);
  FNext = &TCustomFtpCli::RetrieveFirstReply;
  SendCommand(line);
  TakePendingDataConnection(&TCustomFtpCli::RetrieveAccept);
}

std::unique_ptr<platform::FileStream> TCustomFtpCli::OpenRetrieveFile(std::string& Why) {
  LocalFileCreated = false;
  PartialFileName.clear();
  // A resume continues the file where it ends.
  if (RestartOffset > 0) {
    auto file = OpenLocal(FLocalFileName, platform::fmOpenWrite | FShareFlags, Why);
    if (file && file->Seek(RestartOffset, platform::soFromBeginning) != RestartOffset) file.reset();
    return file;
  }
  if (platform::GetFileAttributesA(FLocalFileName.c_str()) == platform::INVALID_FILE_ATTRIBUTES) {
    auto file = CreateLocalFile(FLocalFileName, Why);
    LocalFileCreated = file != nullptr;
    return file;
  }
  // The file the user has stays as it is until its replacement is complete:
  // the new copy is written beside it, in the same folder, so that one rename
  // puts it in place. A file that could not be written fails at once.
  if (!OpenLocal(FLocalFileName, platform::fmOpenWrite | FShareFlags, Why)) return nullptr;
  PartialFileName = PartialFileNameFor(FLocalFileName);
  auto file = CreateLocalFile(PartialFileName, Why);
  // The copy has the rights and owner of the file it is to replace from the
  // start: a private file's contents are never open to others on the way.
  if (file && !platform::CopyFileSecurity(FLocalFileName.c_str(), PartialFileName.c_str())) {
    Why = "Cannot give the new copy the access rights of " + FLocalFileName;
    file.reset();
    platform::DeleteFileA(PartialFileName.c_str());
  }
  if (!file) PartialFileName.clear();
  return file;
}

std::unique_ptr<platform::FileStream> TCustomFtpCli::CreateLocalFile(const std::string& Name, std::string& Why) {
  auto file = OpenLocal(Name, platform::fmCreate, Why);
  if (!file || FShareFlags == platform::fmShareCompat) return file;
  file.reset();
  file = OpenLocal(Name, platform::fmOpenWrite | FShareFlags, Why);
  if (!file) platform::DeleteFileA(Name.c_str());
  return file;
}

void TCustomFtpCli::RetrieveAccept(QObject*, std::uint16_t) {
  if (!AcceptDataConnection()) return;
  DataSocket->OnSessionClosed = [this](QObject* s, std::uint16_t e) { RetrieveDataClosed(s, e); };
  DataSocket->OnDataAvailable = [this](QObject* s, std::uint16_t e) { RetrieveDataAvailable(s, e); };
  DataSocket->OnDataSent = nullptr;
  TransferStart = platform::GetTickCount();
  SecureDataConnection();
}

void TCustomFtpCli::RetrieveDataAvailable(QObject*, std::uint16_t) {
  if (!ReportProgress()) return;
  const int n = DataSocket->Receive(TransferBuffer.data(), kTransferBlockSize);
  if (n == 0) return;
  if (n < 0) {
    const int error = DataSocket->LastError();
    if (DataSocket->State() == TSocketState::wsConnected && error != platform::WSAEWOULDBLOCK) {
      DisplayText("! Data: Receive error " + std::to_string(error));
      KeepDataSocketError(static_cast<std::uint16_t>(error));
      DataSocket->Shutdown(2);
    }
    return;
  }
  FByteCount += n;
  if (DataCommand != "RETR" && !CountListingChunk(TransferBuffer.data(), n)) {
    const std::string why = "Listing too long (more than " + std::to_string(kMaxListingLines) + " lines or " +
                            std::to_string(kMaxListingBytes >> 20) + " MiB)";
    DisplayText("! " + why);
    KeepTransferError(kClientFailure, why);
    ListingTooLong = true;
    DataSocket->Close();
    return;
  }
  if (LocalFile && LocalFile->Write(TransferBuffer.data(), n) != n) {
    DisplayText("! Error writing local file");
    KeepTransferError(kClientFailure, "Error writing local file " + FLocalFileName + ": " + LocalFile->LastErrorText());
    // Closed, not just shut down: the server stops sending at once, and its reply ends the request.
    DataSocket->Close();
    return;
  }
  if (FDisplayFileFlag) DisplayChunkLines(TransferBuffer.data(), n);
}

bool TCustomFtpCli::CountListingChunk(const char* data, int length) {
  // Lines end at CR LF, a lone CR or a lone LF, as the listing's reader splits them.
  for (int i = 0; i < length; ++i) {
    const char c = data[i];
    if (c == '\r' || (c == '\n' && !ListingEndsInCR)) {
      ++ListingLineEnds;
      ListingLineOpen = false;
    } else if (c != '\n') {
      ListingLineOpen = true;
    }
    ListingEndsInCR = c == '\r';
  }
  return FByteCount <= kMaxListingBytes && ListingLineEnds + (ListingLineOpen ? 1 : 0) <= kMaxListingLines;
}

void TCustomFtpCli::DisplayChunkLines(const char* data, int length) {
  int i = 0;
  while (i < length) {
    const int start = i;
    while (i < length && data[i] != '\r' && data[i] != '\n') ++i;
    DisplayFileText(std::string(data + start, i - start));
    while (i < length && (data[i] == '\r' || data[i] == '\n')) ++i;
  }
}

void TCustomFtpCli::RetrieveDataClosed(QObject*, std::uint16_t Error) {
  // The server's final reply decides, as on a plain connection.
  if (DataSocket->TlsStreamCut()) DisplayText("! The data connection ended without TLS's close");
  FreeLocalFile();
  GetDataClosed = true;
  if (Error != 0) KeepDataSocketError(Error);
  CheckRetrieveDone();
}

void TCustomFtpCli::RetrieveFirstReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode == 125 || FStatusCode == 150) {
    // What a resumed download announces differs between servers (the whole
    // file or the rest); the answer to SIZE stands for it.
    if (DataCommand == "RETR" && RestartOffset == 0)
      if (const auto size = ParseAnnouncedSize(FLastResponse)) AnnouncedSize = *size;
    FNext = &TCustomFtpCli::RetrieveFinalReply;
    return;
  }
  if (!ListAgainWithList()) RefuseTransfer();
}

bool TCustomFtpCli::ListAgainWithList() {
  const bool refused = FStatusCode == 500 || FStatusCode == 501 || FStatusCode == 502 || FStatusCode == 504;
  if (DataCommand != "MLSD" || !refused || !InSequence) return false;
  DisplayText("! MLSD refused: listing with LIST");
  MlsdRefused = true;
  FNext = nullptr;
  DataSocket->Close();
  // Nothing of the refused listing stays: LIST writes the listing file afresh.
  AbandonLocalFile();
  PendingSteps.Include(TFtpStep::stepPort);
  PendingSteps.Include(TFtpStep::stepDir);
  ErrorCode = 0;
  FErrorMessage.clear();
  FinishRequest(0);
  return true;
}

void TCustomFtpCli::RefuseTransfer() {
  KeepErrorMessage();
  FNext = nullptr;
  DataSocket->Close();
  RestartOffset = 0;
  ErrorCode = static_cast<std::uint16_t>(FStatusCode);
  FinishRequest(ErrorCode);
}

void TCustomFtpCli::RetrieveFinalReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode == 125 || FStatusCode == 226 || FStatusCode == 250) {
    FinalReplySeen = true;
    CheckRetrieveDone();
    return;
  }
  FailTransfer("! RETR/LIST/NLST Failed");
}

void TCustomFtpCli::FailTransfer(const char* Note) {
  KeepErrorMessage();
  FreeLocalFile();
  DataSocket->Close();
  DisplayText(Note);
  // A failure of our own (a full disk, say) caused the refusal and is what the user needs to know.
  ErrorCode = TransferError != 0 ? TransferError : static_cast<std::uint16_t>(FStatusCode);
  FinishRequest(ErrorCode);
}

void TCustomFtpCli::CheckRetrieveDone() { EndTransferWhenDone(GetDataClosed); }

void TCustomFtpCli::EndTransferWhenDone(bool DataClosed) {
  // Final reply and data close come in either order; the later one ends the request.
  if (!FinalReplySeen || !DataClosed) return;
  DisplayTransferStatistics();
  // A reply of success does not undo a failure of the data connection or the
  // file. A transfer cut short on request ends with what was moved: its copy
  // does not replace the file it was written beside.
  ErrorCode = TransferError;
  if (ErrorCode == 0 && !AbortRequested) ErrorCode = CheckRetrievedSize();
  RestartOffset = 0;
  if (ErrorCode == 0 && !AbortRequested && !CompleteLocalFile()) ErrorCode = kClientFailure;
  FinishRequest(ErrorCode);
}

std::uint16_t TCustomFtpCli::CheckRetrievedSize() {
  // Text mode changes line ends on the way; a store or a listing announces nothing.
  if (!Binary() || AnnouncedSize < 0) return 0;
  const std::int64_t received = RestartOffset + FByteCount;
  if (received == AnnouncedSize) return 0;
  FErrorMessage = "received " + std::to_string(received) + " of " + std::to_string(AnnouncedSize) + " bytes";
  DisplayText("! " + FErrorMessage);
  // A resumed file goes back to what it held before, so that a new resume
  // starts from sound bytes (a server that ignored REST sent the whole file again).
  if (RestartOffset > 0) {
    const auto file = OpenLocal(FLocalFileName, platform::fmOpenWrite | FShareFlags);
    if (!file || !file->SetSize(RestartOffset)) {
      FErrorMessage += "; " + FLocalFileName + " could not be cut back to " + std::to_string(RestartOffset) + " bytes";
      DisplayText("! Unable to cut back local file " + FLocalFileName);
    }
  }
  return kClientFailure;
}

// --- Store -------------------------------------------------------------------

void TCustomFtpCli::PutStep() {
  AppendMode = false;
  if (!InSequence) FRequestType = TFtpRequest::PutAsync;
  StartStore();
}

void TCustomFtpCli::AppendStep() {
  AppendMode = true;
  if (!InSequence) FRequestType = TFtpRequest::AppendAsync;
  StartStore();
}

void TCustomFtpCli::StartStore() {
  if (!SessionOpen) throw FtpException("STOR/APPE: not connected");
  if (FLocalFileName.empty()) throw FtpException("LocalFileName empty");
  const std::string line = (AppendMode ? "APPE " : "STOR ") + FHostFileName;
  CheckCommandLine(line);
  TransferBuffer.resize(kTransferBlockSize);
  FinalReplySeen = false;
  PutDataClosed = false;
  RequestDoneSent = false;
  FByteCount = 0;
  TransferError = 0;
  AnnouncedSize = -1;
  bool cancel = false;
  AskReadyToTransmit(cancel);
  if (cancel) {
    FErrorMessage = "426 Transmit cancelled by application";
    FStatusCode = 426;
    DisplayText("! " + FErrorMessage);
    ErrorCode = 426;
    FinishRequest(426);
    return;
  }
  DataSocket->OnSessionAvailable = [this](QObject* s, std::uint16_t e) { StoreAccept(s, e); };
  LocalFile = OpenLocal(FLocalFileName, platform::fmOpenRead | FShareFlags);
  EndOfFile = false;
  SendingStarted = false;
  if (LocalFile && RestartOffset > 0 && LocalFile->Seek(RestartOffset, platform::soFromBeginning) < 0)
    LocalFile.reset();
  if (LocalFile) StoreLength = LocalFile->Size() - std::max<std::int64_t>(RestartOffset, 0);
  if (!LocalFile) {
    FErrorMessage = "426 Unable to open local file " + FLocalFileName;
    FStatusCode = 426;
    DisplayText("! " + FErrorMessage);
    DataSocket->Close();
    ErrorCode = 426;
    FinishRequest(426);
    return;
  }
  EnterState(TFtpClientState::ftpStateAwaitingReply);
  FNext = &TCustomFtpCli::StoreFirstReply;
  SendCommand(line);
  TakePendingDataConnection(&TCustomFtpCli::StoreAccept);
}

void TCustomFtpCli::StoreAccept(QObject*, std::uint16_t) {
  if (!AcceptDataConnection()) return;
  DataSocket->OnSessionClosed = [this](QObject* s, std::uint16_t e) { StoreDataClosed(s, e); };
  DataSocket->OnDataAvailable = [this](QObject* s, std::uint16_t e) { DiscardData(s, e); };
  DataSocket->OnDataSent = [this](QObject* s, std::uint16_t e) { SendNextChunk(s, e); };
  DataSocket->SetLingerOnOff(TSocketLingerOnOff::wsLingerOff);
  DataSocket->SetLingerTimeout(10);
  DataSocket->ApplyLinger();
  SecureDataConnection();
}

void TCustomFtpCli::DiscardData(QObject*, std::uint16_t) {
  DataSocket->Receive(TransferBuffer.data(), kTransferBlockSize);
}

void TCustomFtpCli::StoreFirstReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode == 125 || FStatusCode == 150) {
    SendingStarted = true;
    platform::PostMessageA(NotifyWindow.Handle(), MsgStartSending, 0, 0);
    FNext = &TCustomFtpCli::StoreFinalReply;
    return;
  }
  RefuseTransfer();
}

void TCustomFtpCli::SendNextChunk(QObject*, std::uint16_t Error) {
  if (!LocalFile) return;
  // The server may connect only after its 150: the first chunk waits for the
  // accepted connection, whose first write event sends it.
  if (SendingStarted && DataSocket->State() != TSocketState::wsConnected && Error == 0) return;
  if (!ReportProgress()) return;
  if (Error != 0) {
    DisplayText("! Error #" + std::to_string(Error) + " sending data");
    KeepDataSocketError(Error);
    DataSocket->Close();
    return;
  }
  if (EndOfFile || !SendingStarted) return;
  const std::int64_t n = LocalFile->Read(TransferBuffer.data(), kTransferBlockSize);
  if (n < 0) {
    DisplayText("! Error reading file");
    KeepTransferError(kClientFailure, "Error reading file " + FLocalFileName + ": " + LocalFile->LastErrorText());
    DataSocket->Close();
    return;
  }
  if (n == 0) {
    // Another program may shorten (or lengthen) the file while it goes out:
    // the server then holds something other than the file the user chose.
    if (FByteCount != StoreLength) {
      const std::string why = "Local file " + FLocalFileName + " changed while it was sent: " +
                              std::to_string(FByteCount) + " of " + std::to_string(StoreLength) + " bytes sent";
      DisplayText("! " + why);
      KeepTransferError(kClientFailure, why);
    }
    // Shut down, not closed: the system may still hold much of the file for
    // a slow peer, and the open socket shows it draining (Timeout counts
    // that as progress). The server's close ends the connection.
    DataSocket->Shutdown(platform::SD_SEND);
    EndOfFile = true;
    return;
  }
  FByteCount += n;
  DataSocket->Send(TransferBuffer.data(), static_cast<int>(n));
}

void TCustomFtpCli::StoreDataClosed(QObject*, std::uint16_t Error) {
  FreeLocalFile();
  PutDataClosed = true;
  if (Error != 0) KeepDataSocketError(Error);
  CheckStoreDone();
}

void TCustomFtpCli::StoreFinalReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode == 226 || FStatusCode == 250) {
    FinalReplySeen = true;
    if (EndOfFile && !PutDataClosed) {
      // The server has the whole file: one that keeps its end open does not hold the request.
      DataSocket->Close();  // its close event ends the request
      return;
    }
    CheckStoreDone();
    return;
  }
  FailTransfer("! STOR Failed");
}

void TCustomFtpCli::CheckStoreDone() { EndTransferWhenDone(PutDataClosed); }

// --- Progress and statistics -------------------------------------------------

bool TCustomFtpCli::ReportProgress() {
  bool abort = false;
  if (OnProgress) OnProgress(this, FByteCount + RestartOffset, abort);
  if (!abort) return true;
  DisplayText("! Abort requested");
  AbortRequested = true;
  DataSocket->Close();
  return false;
}

void TCustomFtpCli::AskReadyToTransmit(bool& Cancel) {
  if (OnReadyToTransmit) OnReadyToTransmit(this, Cancel);
}

void TCustomFtpCli::DisplayFileText(const std::string& Line) {
  if (!OnDisplayFile) return;
  std::string copy = Line;
  OnDisplayFile(this, copy);
}

std::string TransferStatisticsText(std::int64_t bytes, std::uint32_t elapsedMs) {
  std::string text =
      std::to_string(bytes) + " bytes received/sent in " + std::to_string(elapsedMs / 1000) + " seconds";
  if (elapsedMs != 0) {
    const std::int64_t rate = bytes <= 32767 ? bytes * 1000 / elapsedMs : bytes / elapsedMs * 1000;
    text += " (" + std::to_string(rate) + " Bytes/sec)";
  }
  return text;
}

void TCustomFtpCli::DisplayTransferStatistics() {
  TransferStop = platform::GetTickCount();
  DisplayText("! " + TransferStatisticsText(FByteCount, TransferStop - TransferStart));
}
