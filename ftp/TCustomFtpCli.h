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

class TCustomFtpCli : public TComponent {
 public:
  // One read of a retrieval, and one chunk of a store.
  static constexpr int kReceiveBufferSize = 2048;
  static constexpr int kSendChunkSize = 1514;
  static constexpr int kReplyBufferSize = 4096;

  static constexpr platform::UINT MsgRequestDone = platform::WM_USER + 1;
  static constexpr platform::UINT MsgStartSending = platform::WM_USER + 2;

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

  // Read-only results.
  const std::string& LastResponse() const { return FLastResponse; }
  int StatusCode() const { return FStatusCode; }
  std::int64_t SizeResult() const { return FSizeResult; }
  const std::string& DirResult() const { return FDirResult; }
  std::int64_t ByteCount() const { return FByteCount; }
  TFtpRequest RequestType() const { return FRequestType; }
  TFtpClientState State() const { return FState; }
  bool ControlConnected() const;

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

  void SetErrorMessage(const std::string& Msg) { FErrorMessage = Msg; }
  void SetStatusCode(int Code) { FStatusCode = Code; }
  void FinishRequest(std::uint16_t Error);
  void EnterState(TFtpClientState NewState);
  void EnsureIdle();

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
  // A reply line: false for lines that are skipped (empty, not a number, or a continuation).
  bool ParseReplyCode();
  // Refuses a command line that holds a line break.
  static void CheckCommandLine(const std::string& Cmd);

  // Sequences.
  void StartSequence(TFtpRequest RqType, TFtpSteps Steps);
  void RunNextStep();
  void CheckSequenceArguments(TFtpSteps Steps);

  // Data connection and transfers.
  void StartRetrieve(TFtpRequest Kind);
  std::unique_ptr<platform::FileStream> OpenRetrieveFile();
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
  void FailTransfer(const char* Note);
  void EndTransferWhenDone(bool DataClosed);
  void SendNextChunk(QObject* Sender, std::uint16_t Error);
  void UnbindDataSocket();
  void TakePendingDataConnection(void (TCustomFtpCli::*Accept)(QObject*, std::uint16_t));
  void FreeLocalFile();
  // The server has started sending: the retrieval's file is cut to the restart offset.
  void AcceptLocalFile();
  void DiscardUnacceptedLocalFile();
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
  char ReplyBuffer[kReplyBufferSize + 1] = {};
  int ReplyLength = 0;
  bool RequestDoneSent = false;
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
  std::uint16_t SequenceResult = 0;

  // Transfers.
  std::string DataCommand;
  bool AppendMode = false;
  std::unique_ptr<platform::FileStream> LocalFile;
  // A retrieval's local file that did not exist before: removed again when the server refuses.
  bool LocalFileCreated = false;
  // Opened for a retrieval whose command the server has not accepted yet.
  bool LocalFileAwaitingReply = false;
  platform::SOCKET DataPeer = platform::INVALID_SOCKET;
  // The server connected before the transfer command was sent.
  bool DataConnectionPending = false;
  std::int64_t RestartOffset = 0;
  std::int64_t FByteCount = 0;
  bool FinalReplySeen = false;
  bool GetDataClosed = false;
  bool PutDataClosed = false;
  std::uint16_t DataCloseError = 0;
  bool EndOfFile = false;
  bool SendingStarted = false;
  std::uint32_t TransferStart = 0;
  std::uint32_t TransferStop = 0;
  std::vector<char> ReceiveBuffer;
  std::vector<char> SendBuffer;
};
