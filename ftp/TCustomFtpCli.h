#pragma once
// The FTP client engine: control connection, reply reader, request machine,
// request catalogue with its sequences, and the data connection of transfers.
// Every operation only starts work; each request ends with one OnRequestDone,
// delivered later through the component's own hidden window. The component and
// its sockets live on the one thread that runs the engine and the windows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftp/FtpTypes.h"
#include "net/WSocket.h"
#include "platform/Component.h"
#include "platform/FileStream.h"
#include "platform/Messages.h"
#include "platform/Sockets.h"

// The log text of a finished transfer: size, whole seconds and rate.
std::string TransferStatisticsText(std::int64_t bytes, std::uint32_t elapsedMs);
// A socket error's text with its number: "Connection refused (Winsock error #10061)".
std::string SocketErrorText(std::uint16_t Error);

class TCustomFtpCli : public TComponent {
 public:
  // The most a retrieval reads per data event, the block a store reads from
  // its file, and the chunk of the data socket's send chain, so that a block
  // goes out in one send. A read takes what has arrived, so a slow link sees
  // no difference. On a fast one the system calls and event-loop trips per
  // byte set the speed: 256 KiB downloads a quarter faster than 64 KiB, and
  // 1 MiB gains nothing more (bench/README.md).
  static constexpr int kTransferBlockSize = 256 * 1024;
  static constexpr int kReplyBufferSize = 4096;
  // Longest reply accepted, in lines and in bytes; a server that goes on ends the session.
  static constexpr int kMaxReplyLines = 10000;
  static constexpr std::int64_t kMaxReplyBytes = 1 << 20;
  // Longest listing accepted (LIST, NLST), in lines and in bytes: beyond it a
  // listing would only exhaust the memory of whoever shows it.
  static constexpr std::int64_t kMaxListingLines = 1000000;
  static constexpr std::int64_t kMaxListingBytes = std::int64_t{256} << 20;

  // The result code of a request that the client itself ends with no socket
  // error to report: a step it refuses inside a running sequence (an empty
  // argument, a session no longer open), a reply that breaks the protocol, or a
  // local file it cannot read, write or put in place. 500 is the protocol's
  // general failure code; ErrorMessage says what happened.
  static constexpr std::uint16_t kClientFailure = 500;

  static constexpr platform::UINT MsgRequestDone = platform::WM_USER + 1;
  static constexpr platform::UINT MsgStartSending = platform::WM_USER + 2;
  static constexpr platform::UINT MsgCheckCertificate = platform::WM_USER + 3;

  explicit TCustomFtpCli(QObject* AOwner);
  ~TCustomFtpCli() override;

  // Properties.
  const std::string& HostName() const { return FHostName; }
  void SetHostName(const std::string& v) { FHostName = v; }
  const std::string& Port() const { return FPort; }
  void SetPort(const std::string& v) { FPort = v; }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& v) { FUserName = v; }
  const std::string& PassWord() const { return FPassWord; }
  void SetPassWord(const std::string& v) { FPassWord = v; }
  const std::string& HostDirName() const { return FHostDirName; }
  void SetHostDirName(const std::string& v) { FHostDirName = v; }
  const std::string& HostFileName() const { return FHostFileName; }
  void SetHostFileName(const std::string& v) { FHostFileName = v; }
  const std::string& LocalFileName() const { return FLocalFileName; }
  void SetLocalFileName(const std::string& v) { FLocalFileName = v; }
  bool DisplayFlag() const { return FDisplayFlag; }
  void SetDisplayFlag(bool v) { FDisplayFlag = v; }
  bool DisplayFileFlag() const { return FDisplayFileFlag; }
  void SetDisplayFileFlag(bool v) { FDisplayFileFlag = v; }
  bool Binary() const { return FTransferType == 'I'; }
  void SetBinary(bool v) { FTransferType = v ? 'I' : 'A'; }
  const std::string& ErrorMessage() const { return FErrorMessage; }
  TFtpShareMode ShareMode() const;
  void SetShareMode(TFtpShareMode mode);
  // Passive mode: each transfer connects to a port the server opens (EPSV, or
  // PASV where EPSV is unknown) instead of listening for the server (PORT).
  // Off by default. A transfer takes the mode its data connection was prepared in.
  bool Passive() const { return FPassive; }
  void SetPassive(bool v) { FPassive = v; }
  // The session's encryption, taken by the next connect. With a Port left at
  // "ftp", implicit TLS connects to port 990.
  TFtpEncryption Encryption() const { return FEncryption; }
  void SetEncryption(TFtpEncryption v) { FEncryption = v; }

  // Read-only results.
  const std::string& LastResponse() const { return FLastResponse; }
  int StatusCode() const { return FStatusCode; }
  std::int64_t SizeResult() const { return FSizeResult; }
  const std::string& DirResult() const { return FDirResult; }
  std::int64_t ByteCount() const { return FByteCount; }
  TFtpRequest RequestType() const { return FRequestType; }
  TFtpClientState State() const { return FState; }
  bool ControlConnected() const;
  // A request has started and has not ended yet.
  bool RequestInProgress() const { return RequestRunning(); }
  // The control connection is encrypted, and so are the data connections.
  bool SessionEncrypted() const;
  bool DataEncrypted() const { return FDataProtected && SessionEncrypted(); }
  // What the server offers, asked after the log-in of every session the
  // client opens; nothing before that. Where it offers MLSD, DirAsync
  // lists with MLSD, and with LIST from the first refusal of MLSD on (within
  // the same request, and for the rest of the session).
  const TFtpFeatures& Features() const { return FFeatures; }
  // The last listing of DirAsync came from MLSD: lines of facts and a name.
  bool ListedWithMlsd() const { return FListedWithMlsd; }

  // Events.
  TFtpDisplay OnDisplay;
  TFtpDisplay OnDisplayFile;
  TFtpCommand OnCommand;
  TNotifyEvent OnResponse;
  TFtpProgress OnProgress;
  TFtpSessionEvent OnSessionConnected;
  TFtpSessionEvent OnSessionClosed;
  TFtpRequestDone OnRequestDone;
  TNotifyEvent OnStateChange;
  TFtpReadyToTransmit OnReadyToTransmit;
  // Asked once per encrypted session, after the handshake and before anything
  // else is said: Trust comes set to ftpTrustOnce when the system's
  // authorities vouch for the certificate, else to ftpTrustCancel. The handler
  // may wait for a person in an event loop of its own; whatever ends the
  // session meanwhile (the server, AbortAsync, the component's destruction)
  // makes the answer count for nothing. Unassigned, that first setting holds.
  TFtpCertificateCheck OnCertificateCheck;

  // Requests. All return at once; the outcome comes through OnRequestDone.
  virtual void PortAsync();
  virtual void OpenAsync();
  virtual void UserAsync();
  virtual void PassAsync();
  virtual void ConnectAsync();
  virtual void QuitAsync();
  virtual void AbortAsync();
  virtual void GetAsync();
  virtual void GetStep();
  virtual void ReceiveAsync();
  virtual void PutAsync();
  virtual void PutStep();
  virtual void TransmitAsync();
  virtual void AppendAsync();
  virtual void AppendStep();
  virtual void AppendFileAsync();
  virtual void DirStep();
  virtual void DirAsync();
  virtual void LsStep();
  virtual void LsAsync();
  virtual void TypeSetAsync();
  virtual void TypeBinaryAsync();
  virtual void TypeAsciiAsync();
  virtual void PwdAsync();
  virtual void CwdAsync();
  virtual void CDupAsync();
  virtual void DirectoryAsync();
  virtual void ListAsync();
  virtual void SystAsync();
  virtual void SystemAsync();
  virtual void SizeAsync();
  virtual void FileSizeAsync();
  virtual void MkdAsync();
  virtual void MkdirAsync();
  virtual void RmdAsync();
  virtual void RmdirAsync();
  virtual void DeleAsync();
  virtual void DeleteAsync();
  virtual void RenFromAsync();
  virtual void RenToAsync();
  virtual void RenAsync();
  virtual void RenameAsync();
  virtual void QuoteAsync();
  virtual void DoQuoteAsync();
  virtual void RestAsync();
  virtual void RestGetAsync();
  virtual void RestartGetAsync();

 protected:
  virtual void SendCommand(const std::string& Cmd);
  virtual void DisplayText(const std::string& Msg);
  virtual void AskReadyToTransmit(bool& Cancel);
  virtual void DisplayFileText(const std::string& Line);
  // False when the OnProgress handler asked to abort.
  virtual bool ReportProgress();
  virtual void DisplayTransferStatistics();
  // A wait for a person has ended; the running request's time limit starts again.
  virtual void ExtendWait() {}

  void SetErrorMessage(const std::string& Msg) { FErrorMessage = Msg; }
  void SetStatusCode(int Code) { FStatusCode = Code; }

  void FinishRequest(std::uint16_t Error);
  void EnterState(TFtpClientState NewState);
  void EnsureIdle();
  // A request has started and not ended yet.
  bool RequestRunning() const { return !RequestDoneSent; }
  // A request runs, or the OnRequestDone of one that ended is still to come.
  bool RequestPending() const { return RequestRunning() || DoneMessagesQueued > 0; }

  TWSocket* ControlSocket = nullptr;
  TWSocket* DataSocket = nullptr;
  std::uint16_t ErrorCode = 0;
  // The code the last ended request reported through OnRequestDone.
  std::uint16_t RequestResult = 0;

 private:
  using Handler = void (TCustomFtpCli::*)();

  void HandleNotifyMessage(platform::UINT msg, platform::LPARAM lParam);

  // Control connection and request machine.
  void DisplayReply();
  void KeepErrorMessage();
  void StartCommand(TFtpRequest RqType, const std::string& Cmd, std::initializer_list<int> Codes,
                    Handler After = nullptr);
  void HandleCommandReply();
  void ExtractReplyResult();
  void ControlLookupDone(QObject* Sender, std::uint16_t Error);
  void ControlSessionConnected(QObject* Sender, std::uint16_t Error);
  void ControlDataAvailable(QObject* Sender, std::uint16_t Error);
  void ControlSessionClosed(QObject* Sender, std::uint16_t Error);
  void CloseAfterQuit();
  void MakeUpSocketErrorResponse(std::uint16_t Error);
  // Takes the complete lines out of the reply buffer and acts on each.
  void HandleReplyLines(std::uint16_t Error);
  void HandleReplyLine(std::uint16_t Error);
  // Counts a line against the longest reply accepted; false when it is too much.
  bool CountReplyLine(std::size_t Bytes);
  // A reply line to judge: false for lines that are skipped (text or a
  // continuation) and for a malformed code, which ends the session.
  bool ParseReplyCode();
  // The session ends for the reason given (the server broke the protocol, say),
  // and the running request fails with kClientFailure and that reason.
  void EndSession(const std::string& Why);
  // Ends the running request with the code and the reason.
  void FailRequest(std::uint16_t Code, const std::string& Why);
  // Refuses a command line that holds a line break.
  static void CheckCommandLine(const std::string& Cmd);

  // Encryption.
  void AuthStep();
  void AuthReply();
  // The server refused a step of encryption: a session that wants it only
  // where offered goes on without, saying so in the log (Note); one that
  // requires it ends, saying what was Refused.
  void EncryptionRefused(const std::string& Note, const std::string& Refused);
  void PbszStep();
  void ProtStep();
  void ProtReply();
  void StartControlTls();
  void ControlTlsDone(std::uint16_t Error);
  // Asks OnCertificateCheck about the control connection's certificate; Check
  // is the number of the session it was posted for.
  void CheckCertificate(int Check);
  // The session has ended: no question about it is pending any more.
  void ForgetSessionTls();
  void SecureDataConnection();
  void DataTlsDone(std::uint16_t Error);

  // The server's features: FEAT, and OPTS UTF8 ON where it offers UTF8.
  void FeatStep();
  void FeatReplyLine();
  void FeatDone();
  void OptsStep();
  // A step whose answer does not matter: whatever the server replies, the
  // sequence goes on.
  void AcceptAnyReply();

  // Sequences.
  void StartSequence(TFtpRequest RqType, TFtpSteps Steps);
  // The continuation after a step: a step that refuses to start ends the request.
  void RunNextStep();
  void StartNextStep();
  void EndSequence();
  void CheckSequenceArguments(TFtpSteps Steps);

  // Data connection and transfers.
  void StartRetrieve(TFtpRequest Kind);
  // The retrieval's local file, or nothing with Why set to the reason.
  std::unique_ptr<platform::FileStream> OpenRetrieveFile(std::string& Why);
  void StartStore();
  bool AcceptDataConnection();
  void RetrieveAccept(QObject* Sender, std::uint16_t Error);
  void RetrieveDataAvailable(QObject* Sender, std::uint16_t Error);
  void RetrieveDataClosed(QObject* Sender, std::uint16_t Error);
  void RetrieveFirstReply();
  void RetrieveFinalReply();
  void CheckRetrieveDone();
  void StoreAccept(QObject* Sender, std::uint16_t Error);
  void DiscardData(QObject* Sender, std::uint16_t Error);
  void StoreFirstReply();
  void StoreFinalReply();
  void StoreDataClosed(QObject* Sender, std::uint16_t Error);
  void CheckStoreDone();
  // A transfer command the server refused at once, and a transfer whose final reply it refused.
  void RefuseTransfer();
  // MLSD refused at once (500, 501, 502, 504): the listing is asked again with
  // LIST, which the session keeps to. False when it is not such a refusal.
  bool ListAgainWithList();
  void FailTransfer(const char* Note);
  void EndTransferWhenDone(bool DataClosed);
  // The first failure of a transfer decides its result, whatever the server replies.
  void KeepTransferError(std::uint16_t Code, const std::string& Why);
  void KeepDataSocketError(std::uint16_t Error);
  void SendNextChunk(QObject* Sender, std::uint16_t Error);
  void UnbindDataSocket();
  // Passive mode: the server's address for the data connection, and the connection to it.
  void RequestPassive();
  void ExtendedPassiveReply();
  void PassiveReply();
  void RefusePassive();
  void ConnectPassive(std::uint16_t Port);
  void PassiveConnected(std::uint16_t Error);
  void ReplyWhileConnecting();
  void TakePendingDataConnection(void (TCustomFtpCli::*Accept)(QObject*, std::uint16_t));
  void FreeLocalFile();
  // A binary download that the server announced the size of must come to
  // that size: kClientFailure when it does not, with a resumed file cut back
  // to the length it had before; 0 otherwise.
  std::uint16_t CheckRetrievedSize();
  // Counts a listing's chunk against the longest accepted; false once it is too long.
  bool CountListingChunk(const char* data, int length);
  std::unique_ptr<platform::FileStream> CreateLocalFile(const std::string& Name, std::string& Why);
  // The end of a retrieval's local file: a complete copy replaces the file it
  // was written beside; an incomplete one goes, unless it is a new file that
  // received something, which a resume continues. False when the copy could not be put in place.
  bool CompleteLocalFile();
  void AbandonLocalFile();
  void DisplayChunkLines(const char* data, int length);

  // Properties.
  std::string FHostName;
  std::string FPort;
  std::string FUserName;
  std::string FPassWord;
  std::string FHostDirName;
  std::string FHostFileName;
  std::string FLocalFileName;
  bool FDisplayFlag = false;
  bool FDisplayFileFlag = false;
  bool FPassive = false;
  TFtpEncryption FEncryption = TFtpEncryption::ftpPlain;
  char FTransferType = 'I';
  std::string FErrorMessage;
  int FShareFlags = 0;

  // Request machine.
  platform::MessageWindow NotifyWindow;
  std::string FLastResponse;
  int FStatusCode = 0;
  std::int64_t FSizeResult = 0;
  std::string FDirResult;
  TFtpRequest FRequestType = TFtpRequest::none;
  TFtpClientState FState = TFtpClientState::ftpStateReady;
  char ReplyBuffer[kReplyBufferSize] = {};
  // The bytes not yet taken as lines: ReplyLength of them from ReplyStart on.
  int ReplyStart = 0;
  int ReplyLength = 0;
  // The reply being read so far, against the longest accepted.
  int ReplyLines = 0;
  std::int64_t ReplyBytes = 0;
  // Set while no request runs, from the start.
  bool RequestDoneSent = true;
  int DoneMessagesQueued = 0;
  bool SessionOpen = false;
  Handler FNext = nullptr;
  int AcceptedCodes[16] = {};
  Handler AfterReply = nullptr;
  Handler ContinueSequence = nullptr;
  bool InSequence = false;
  std::string SavedResponse;
  int SavedStatusCode = -1;
  TFtpStep CurrentStep = TFtpStep::stepNone;
  TFtpSteps PendingSteps;

  // Encryption: PROT P was accepted; the control connection's certificate
  // awaits its answer (the socket is paused meanwhile); the number of the
  // session that answer belongs to; and whether this object still exists, for
  // code that ran a handler which may have destroyed it.
  bool FDataProtected = false;
  bool TlsPending = false;
  int CertificateCheck = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  // The session's features, MLSD refused once in it, and what the last listing used.
  TFtpFeatures FFeatures;
  bool MlsdRefused = false;
  bool FListedWithMlsd = false;

  // Transfers.
  std::string DataCommand;
  bool AppendMode = false;
  std::unique_ptr<platform::FileStream> LocalFile;
  // A retrieval's local file that did not exist before.
  bool LocalFileCreated = false;
  // A retrieval that replaces an existing file writes this copy beside it.
  std::string PartialFileName;
  // The running transfer's data connection is made by us (passive mode).
  bool PassiveData = false;
  // The data connection is there before the transfer command was sent: the
  // server connected at PORT, or we connected in passive mode.
  bool DataConnectionPending = false;
  std::int64_t RestartOffset = 0;
  std::int64_t FByteCount = 0;
  bool FinalReplySeen = false;
  bool GetDataClosed = false;
  bool PutDataClosed = false;
  // The first failure of the running transfer: the data connection's error, or kClientFailure.
  std::uint16_t TransferError = 0;
  // The OnProgress handler stopped the running retrieval.
  bool AbortRequested = false;
  bool EndOfFile = false;
  bool SendingStarted = false;
  std::uint32_t TransferStart = 0;
  std::uint32_t TransferStop = 0;
  // What the server said the running retrieval's file holds: its answer to
  // SIZE, or the size its reply to RETR announced; -1 when it said nothing.
  std::int64_t AnnouncedSize = -1;
  // The last answer to SIZE and the file it was for, until a retrieval takes it.
  std::int64_t SizeAnswer = -1;
  std::string SizeAnswerFile;
  // The running store's file: its length, from where the store starts, when it began.
  std::int64_t StoreLength = 0;
  // The running listing: its line ends so far, whether a line has begun after
  // the last one, and whether its last byte was a CR (a LF after it ends no
  // other line). Too long: it stopped at the bound.
  std::int64_t ListingLineEnds = 0;
  bool ListingLineOpen = false;
  bool ListingEndsInCR = false;
  bool ListingTooLong = false;
  // A retrieval's read, or a store's block until the data socket has taken it;
  // made with the first transfer.
  std::vector<char> TransferBuffer;
};
