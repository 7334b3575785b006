#pragma once
// Event-driven, non-blocking IPv4 sockets. Each socket owns a hidden window;
// the platform posts its socket notifications and lookup completions there,
// and the window's handler turns them into the socket's events. Nothing here
// blocks or starts a thread, except that resolving a name in Connect or
// Listen waits for the name service (use DnsLookup first to avoid that).
//
// A socket belongs to the thread that created it, the one that runs the
// engine and the windows: every call, event and destruction happens there.
// Only the platform's lookup threads touch it from outside, and they only post
// to its window.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/TlsCertificate.h"
#include "net/WSockbuf.h"
#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/Resolvers.h"
#include "platform/Sockets.h"

class ESocketException : public Exception {
 public:
  using Exception::Exception;
};

enum class TSocketState {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed
};
enum class TSocketSendFlags { wsSendNormal, wsSendUrgent };
enum class TSocketLingerOnOff { wsLingerOff, wsLingerOn, wsLingerNoSet };

// Events: the sender, then the platform's error code (0 = success).
using TDataAvailable = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TDataSent = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TSessionClosed = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TSessionAvailable = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TSessionConnected = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TDnsLookupDone = std::function<void(QObject* Sender, std::uint16_t Error)>;
using TChangeState = std::function<void(QObject* Sender, TSocketState OldState, TSocketState NewState)>;

// Messages of a socket's hidden window.
constexpr platform::UINT WM_SOCKET_NOTIFY = 0x401;
constexpr platform::UINT WM_LOOKUP_DONE = 0x402;
constexpr platform::UINT WM_REVERSE_LOOKUP_DONE = 0x403;
constexpr platform::UINT WM_LINE_MODE_SWITCH = 0x414;

// The platform's socket library, started with the first socket and stopped
// with the last. Name is only used in the failure message.
void EnsureSocketLibrary(const std::string& Name);
void ReleaseSocketLibrary();

// Texts of Addr, Port and Proto as numbers. They raise ESocketException and
// may wait for the platform's name services.
std::uint32_t WSocketResolveHost(const std::string& InAddr);  // network byte order
std::uint16_t WSocketResolvePort(const std::string& Port, const std::string& Proto);  // host byte order
int WSocketResolveProto(const std::string& Proto);

// English text of a platform socket error code.
std::string WSocketErrorText(int ErrCode);

class TCustomWSocket : public TComponent {
 public:
  // SendChunkSize is the capacity of each chunk of the send chain: one Send
  // of up to that many bytes is one platform send.
  explicit TCustomWSocket(QObject* AOwner = nullptr, int SendChunkSize = TBuffer::kDefaultSize);
  ~TCustomWSocket() override;

  // Properties.
  const std::string& Addr() const { return FAddrStr; }
  void SetAddr(const std::string& Value);
  const std::string& Port() const { return FPortStr; }
  virtual void SetPort(const std::string& Value);
  const std::string& Proto() const { return FProtoStr; }
  virtual void SetProto(const std::string& Value);
  const std::string& DnsResult() const { return FDnsResult; }
  const std::vector<std::string>& DnsResultList() const { return FDnsResultList; }
  TSocketState State() const { return FState; }
  std::int64_t ReadCount() const { return FReadCount; }
  // Bytes that can be read now; -1 (and an error report) when the platform cannot tell.
  virtual int RcvdCount();
  int LastError() const { return FLastError; }
  // Tick count of the last time bytes moved: read, handed to the platform
  // (even part of a chunk), or taken by the peer from the platform's send
  // queue (seen by a call: the queue is shorter than at the call before, and
  // the time is that of the peer's last acknowledgement); 0 before any did.
  std::uint32_t TrafficTick();
  // Bytes that the platform's send queue held at the last call of TrafficTick.
  unsigned long PlatformUnsent() const { return FPlatformUnsent; }
  // Accepted and kept, without effect: a socket is used on the one thread that
  // created it, where the application's pump and the thread's own are the same.
  bool MultiThreaded() const { return FMultiThreaded; }
  void SetMultiThreaded(bool Value) { FMultiThreaded = Value; }
  TSocketSendFlags SendFlags() const;
  void SetSendFlags(TSocketSendFlags Value);
  TSocketLingerOnOff LingerOnOff() const { return FLingerOnOff; }
  void SetLingerOnOff(TSocketLingerOnOff Value) { FLingerOnOff = Value; }
  int LingerTimeout() const { return FLingerTimeout; }
  void SetLingerTimeout(int Value) { FLingerTimeout = Value; }
  platform::SOCKET SocketHandle() const { return FHSocket; }
  // Address part of the socket's address record (network byte order).
  std::uint32_t RemoteIPv4() const { return FSin.sin_addr.s_addr; }

  // Connections.
  virtual void Connect();
  virtual void Listen();
  virtual platform::SOCKET Accept();
  virtual void Dup(platform::SOCKET NewHSocket);
  virtual void Close();
  virtual void Abort();
  virtual void Shutdown(int How);
  virtual int Pause();
  virtual int Resume();
  virtual void WaitUntilClosed();
  void ApplyLinger();

  // Receiving.
  virtual int Receive(void* Buffer, int BufferSize);
  virtual std::string ReceiveString();
  virtual int ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen);

  // Sending: the bytes are queued and pushed as the platform takes them.
  virtual int Send(const void* Data, int Len);
  virtual int SendString(const std::string& Str);
  virtual void Flush();

  // Name lookups, ending with OnDnsLookupDone.
  virtual void DnsLookup(const std::string& HostName);
  virtual void ReverseDnsLookup(const std::string& HostAddr);
  virtual void CancelDnsLookup();

  // Addresses.
  virtual std::string GetPeerName();
  virtual int GetPeerSockAddr(sockaddr_in& Addr, int& AddrLen);
  virtual std::string GetLocalPort();
  virtual int GetSockName(sockaddr_in& Addr, int& AddrLen);

  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSessionClosed OnSessionClosed;
  TSessionAvailable OnSessionAvailable;
  TSessionConnected OnSessionConnected;
  TChangeState OnChangeState;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;

 protected:
  virtual platform::LRESULT HandleWindowMessage(platform::UINT Msg, platform::WPARAM wParam,
                                                platform::LPARAM lParam);
  virtual void ResetToDefaults();
  virtual void CloseWithError(bool ShutdownFirst, int Error);
  virtual void BindAnyAddress();
  virtual int TransmitChunk(const char* Data, int Len);
  virtual void ReportErrorFmt(const char* Format, ...) __attribute__((format(printf, 2, 3)));
  virtual void ReportError(const std::string& Msg);
  // Each fires the event of the same name when it is assigned;
  // NotifyDataAvailable tells whether a handler ran.
  virtual bool NotifyDataAvailable(std::uint16_t Error);
  virtual void NotifySessionAvailable(std::uint16_t Error);
  virtual void NotifySessionConnected(std::uint16_t Error);
  virtual void NotifySessionClosed(std::uint16_t Error);
  virtual void NotifyDataSent(std::uint16_t Error);
  virtual void NotifyChangeState(TSocketState OldState, TSocketState NewState);
  virtual void NotifyDnsLookupDone(std::uint16_t Error);
  virtual void NotifyError();
  // One read of what the socket holds: the platform's bytes here; layers that
  // keep bytes of their own hand those out first.
  virtual int ReadFromSocket(void* Buffer, int BufferSize, int Flags);
  // Whether a layer holds received bytes that it took from the platform already
  // and has not handed out: no platform event announces them.
  virtual bool HoldsReceivedBytes() { return false; }

  void SetState(TSocketState NewState);
  // Reports the platform's last error for the named operation; reset and
  // not-connected end the connection first.
  void ReportSocketError(const std::string& Operation);
  void TryToSend();
  void ClearSendChain();
  // How long a loop that waits for the platform (a lingering close, the send
  // chain, a flag) waits in the event loop when no event comes.
  static constexpr int kWaitSliceMs = 10;

  platform::SOCKET FHSocket = platform::INVALID_SOCKET;
  platform::MessageWindow FWindow;
  sockaddr_in FSin{};
  std::string FAddrStr;
  std::string FPortStr;
  std::string FProtoStr;
  bool FAddrAssigned = false;
  bool FPortAssigned = false;
  bool FProtoAssigned = false;
  bool FAddrResolved = false;
  bool FPortResolved = false;
  bool FProtoResolved = false;
  std::uint16_t FPortNum = 0;
  int FProto = 6;
  int FType = SOCK_STREAM;
  bool FPaused = false;
  // OnSessionClosed has been reported for the current connection.
  bool FCloseInvoked = false;
  TSocketState FState = TSocketState::wsClosed;
  int FLastError = 0;
  std::int64_t FReadCount = 0;
  bool FAllSent = true;
  std::uint32_t FTrafficTick = 0;
  // The platform's send queue at the last look (TrafficTick).
  unsigned long FPlatformUnsent = 0;

 private:
  void HandleSocketEvent(platform::WPARAM wParam, platform::LPARAM lParam);
  // Calls the data handler while bytes remain, at most MaxRounds times (negative: no limit).
  void DrainReceive(std::uint16_t Error, int MaxRounds);
  // Refuses an empty text, else forgets the pending lookup and the last results.
  bool StartLookup(const std::string& Text);
  void HandleLookupDone(platform::WPARAM Task, platform::LPARAM lParam, bool Reverse);
  // Applies a new Addr, Port or Proto text (Name is the property's name).
  void AssignText(const std::string& Value, const char* Name, std::string& Text, bool& Assigned, bool& Resolved);
  void ResolveAddressRecord();
  // Resolves what is not yet resolved and creates the platform socket; false
  // after reporting a failure.
  bool OpenResolvedSocket(const char* ResolvePrefix, const char* SocketOperation);
  // Accounts for the result of a read by a caller: bytes counted, or the error kept.
  int CountRead(int Result);
  void AppendToSendChain(const void* Data, int Len);

  bool FMultiThreaded = false;
  int FSendFlags = 0;
  TSocketLingerOnOff FLingerOnOff = TSocketLingerOnOff::wsLingerOn;
  int FLingerTimeout = 0;
  // Bytes handed to callers of the read operations; a drain pass stops when a
  // handler call leaves it unchanged.
  std::int64_t FConsumed = 0;
  std::deque<std::unique_ptr<TBuffer>> FBufList;
  const int FBufSize;
  std::string FDnsResult;
  std::vector<std::string> FDnsResultList;
  platform::HANDLE FDnsLookupHandle = 0;
  // Written by the platform's lookup while one is pending.
  platform::HostEnt FDnsLookupBuffer;
};

enum class TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum class TSocksAuthState { socksAuthStarting, socksAuthSucceeded, socksAuthFailed, socksAuthNotNeeded };
using TSocksErrorEvent = std::function<void(QObject* Sender, int Error, const std::string& Msg)>;
using TSocksAuthStateEvent = std::function<void(QObject* Sender, TSocksAuthState AuthState)>;

// A stream connection through a SOCKS 5 proxy. With SocksServer set, Connect
// reaches the proxy, which is then asked to connect to Addr and Port (sent as
// a name); OnSessionConnected is held back until the proxy has connected.
// SocksServer and SocksPort are emptied by every close.
class TCustomSocksWSocket : public TCustomWSocket {
 public:
  using TCustomWSocket::TCustomWSocket;

  const std::string& SocksServer() const { return FSocksServer; }
  virtual void SetSocksServer(const std::string& Value);
  const std::string& SocksPort() const { return FSocksPort; }
  virtual void SetSocksPort(const std::string& Value);
  const std::string& SocksUsercode() const { return FSocksUsercode; }
  void SetSocksUsercode(const std::string& Value) { FSocksUsercode = Value; }
  const std::string& SocksPassword() const { return FSocksPassword; }
  void SetSocksPassword(const std::string& Value) { FSocksPassword = Value; }
  TSocksAuthentication SocksAuthentication() const { return FSocksAuthentication; }
  void SetSocksAuthentication(TSocksAuthentication Value) { FSocksAuthentication = Value; }

  // Bytes of the application behind the proxy's last reply come first.
  int RcvdCount() override;
  void Connect() override;
  void Listen() override;

  TSessionConnected OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TSocksAuthStateEvent OnSocksAuthState;

 protected:
  enum class TSocksPhase { socksIdle, socksAwaitMethod, socksAwaitAuth, socksAwaitConnect };

  virtual void NotifySocksConnected(std::uint16_t Error);
  virtual void NotifySocksError(int Error, const std::string& Msg);
  void NotifySocksAuthState(TSocksAuthState AuthState);
  bool SocksNegotiating() const { return FSocksPhase != TSocksPhase::socksIdle; }

  void ResetToDefaults() override;
  bool NotifyDataAvailable(std::uint16_t Error) override;
  void NotifySessionConnected(std::uint16_t Error) override;
  void NotifySessionClosed(std::uint16_t Error) override;
  void NotifyDataSent(std::uint16_t Error) override;
  int ReadFromSocket(void* Buffer, int BufferSize, int Flags) override;

 private:
  // The longest reply: a connect reply with a bound name of 255 octets.
  static constexpr int kReplyBufferSize = 263;

  // Applies a new SocksServer or SocksPort text (Name says which).
  void AssignSocksText(const std::string& Value, const char* Name, std::string& Text, bool& Assigned);
  void SendAuthRequest();
  void SendConnectRequest();
  // Ends the negotiation: OnSocksError, OnSessionConnected and the close, all with Code.
  void SocksFail(int Code, const std::string& Msg);
  // Reads what the proxy sent into the reply buffer; false when nothing came.
  bool ReadReply();
  void HandleMethodReply();
  void HandleAuthReply();
  bool HandleConnectReply();
  // Why the user code and password cannot be sent; empty when they fit.
  std::string CredentialsError() const;

  TSocksPhase FSocksPhase = TSocksPhase::socksIdle;
  std::string FSocksServer;
  std::string FSocksPort;
  bool FSocksServerAssigned = false;
  bool FSocksPortAssigned = false;
  std::string FSocksUsercode;
  std::string FSocksPassword;
  TSocksAuthentication FSocksAuthentication = TSocksAuthentication::socksNoAuthentication;
  std::uint8_t FSocksMethod = 0;
  std::uint16_t FSocksDestPort = 0;
  std::uint8_t FSocksReply[kReplyBufferSize] = {};
  int FSocksReplyCount = 0;
  // Application bytes behind the connect reply, not yet read.
  int FLeftoverCount = 0;
  int FLeftoverPos = 0;
};

// FTP over TLS and the like: a connection that starts in plain text and is
// then encrypted (StartTls), as a client, with OpenSSL under the socket's own
// reads and sends. The handshake, and any read or send that needs the other
// direction, waits for the socket's next event: nothing blocks and no thread
// is started. Once the handshake is done, Send, Receive and the events work as
// on a plain connection; a failure of TLS ends the connection with
// OnSessionClosed(10053), and TlsError says why. The end of what the server
// sends reads as on a plain connection, whether TLS's close came first or not;
// TLS's close is answered, and the connection closes as after a peer's close.
//
// The certificate is checked against the system's authorities (OpenSSL's
// default paths, which SSL_CERT_FILE and SSL_CERT_DIR override) and against
// the name given to StartTls. A certificate that fails the check does not
// stop the handshake: the owner sees CertificateProblem and decides.
class TCustomTlsWSocket : public TCustomSocksWSocket {
 public:
  using TCustomSocksWSocket::TCustomSocksWSocket;
  ~TCustomTlsWSocket() override;

  // Starts the handshake on the connected socket. PeerName is the host name or
  // address the certificate must be made out to (a name is also sent to the
  // server, for servers with several names); Resume a session of an earlier
  // connection to the same server, or empty. OnTlsDone reports the end.
  virtual void StartTls(const std::string& PeerName, const TTlsSession& Resume = {});
  // The handshake is done and the connection encrypted.
  bool TlsActive() const { return FTlsPhase == TTlsPhase::tlsOpen; }
  // "TLSv1.3", and the cipher's name; empty before the handshake is done.
  std::string TlsVersion() const;
  std::string TlsCipher() const;
  // The handshake resumed the session handed to StartTls.
  bool TlsSessionReused() const;
  // The session as it stands now (a server may send its resumable form after
  // the handshake), for the next connection to resume; empty when none.
  TTlsSession TlsSession() const;
  // The server's certificate, once the handshake is done.
  const TTlsCertificate& PeerCertificate() const { return FPeerCertificate; }
  // Why the system's authorities do not vouch for that certificate for
  // PeerName ("self-signed certificate; made out to another name than ...");
  // empty when they do.
  const std::string& CertificateProblem() const { return FCertificateProblem; }
  // Why TLS failed on this connection; empty while nothing failed.
  const std::string& TlsError() const { return FTlsError; }
  // The server's sending has ended without TLS's close. It reads as ended all
  // the same (many servers just close), and only this tells that what came
  // may have been cut short.
  bool TlsStreamCut() const { return FStreamEnded && !FTlsCloseReceived; }

  int RcvdCount() override;
  // A connection that is encrypted ends its sending with TLS's own close first.
  void Shutdown(int How) override;
  // Bytes that OpenSSL holds already come with the events of a resumed socket.
  int Resume() override;

  // The end of the handshake: Error 0, or the code the connection then closes with.
  TSessionConnected OnTlsDone;

 protected:
  platform::LRESULT HandleWindowMessage(platform::UINT Msg, platform::WPARAM wParam,
                                        platform::LPARAM lParam) override;
  void ResetToDefaults() override;
  bool NotifyDataAvailable(std::uint16_t Error) override;
  int ReadFromSocket(void* Buffer, int BufferSize, int Flags) override;
  int TransmitChunk(const char* Data, int Len) override;
  bool HoldsReceivedBytes() override;

 private:
  enum class TTlsPhase { tlsOff, tlsHandshaking, tlsOpen, tlsFailed };
  friend struct TlsCallbacks;

  void ContinueHandshake();
  void FinishHandshake();
  // Ends TLS on this connection: OnTlsDone during the handshake, then the
  // connection closes with Error (posted, so that the running handler ends first).
  void FailTls(const std::string& Why, int Error);
  // The failure OpenSSL reports for the last call, in words.
  std::string FailureText(int SslError) const;
  // A read that OpenSSL refused for SslError: true when that is the end of the
  // server's stream; else the connection ends with the failure.
  bool EndOfStream(int SslError);
  void AddCertificateProblem(const std::string& Problem);
  // Sends TLS's close once the send side has room; then shuts the connection's sending down.
  bool SendTlsClose();
  void FreeTls();

  TTlsPhase FTlsPhase = TTlsPhase::tlsOff;
  struct ssl_st* FSsl = nullptr;
  std::string FPeerName;
  TTlsCertificate FPeerCertificate;
  std::string FCertificateProblem;
  std::string FTlsError;
  // The platform's error behind a failed read or send of OpenSSL.
  int FTlsIoError = 0;
  // A read waits for room to send (TLS answers a server's key update), or a send for bytes to read.
  bool FReadWantsWrite = false;
  bool FWriteWantsRead = false;
  // What the server sent has ended: with TLS's close, or cut without it.
  bool FStreamEnded = false;
  bool FTlsCloseReceived = false;
  // The connection under TLS has ended (a read found its end).
  bool FTransportEnded = false;
  // Shutdown(SD_SEND) waits for room to send TLS's close.
  bool FShutdownPending = false;
  bool FTlsCloseSent = false;
};

// Line mode: with LineMode on, OnDataAvailable fires once per received line
// (LineEnd included), and the handler's Receive calls hand out that line.
// Line mode stands aside while a proxy negotiation runs.
class TCustomLineWSocket : public TCustomTlsWSocket {
 public:
  using TCustomTlsWSocket::TCustomTlsWSocket;

  bool LineMode() const { return FLineMode; }
  // Takes effect after the running handler returns: what is buffered is then
  // delivered again in the new mode.
  virtual void SetLineMode(bool Value);
  const std::string& LineEnd() const { return FLineEnd; }
  void SetLineEnd(const std::string& Value) { FLineEnd = Value; }

 protected:
  platform::LRESULT HandleWindowMessage(platform::UINT Msg, platform::WPARAM wParam,
                                        platform::LPARAM lParam) override;
  void ResetToDefaults() override;
  bool NotifyDataAvailable(std::uint16_t Error) override;
  void NotifySessionClosed(std::uint16_t Error) override;
  int ReadFromSocket(void* Buffer, int BufferSize, int Flags) override;

 private:
  // Line mode with a line end to look for; otherwise bytes go out as they are.
  bool SplitsLines() const { return FLineMode && !FLineEnd.empty(); }
  // Delivers the complete lines found from SearchFrom on, as long as line mode lasts.
  void DeliverLines(int SearchFrom);
  // Calls the handler until the pending line is read; false when a call read nothing.
  bool DeliverPendingLine();
  // Calls the handler until the buffer is empty or a call reads nothing.
  void DeliverBufferedRaw();
  void FreeLineBuffer();

  bool FLineMode = false;
  std::string FLineEnd = "\r\n";
  // Unread bytes are FLineBuffer[FLineFront, FLineFront + FRcvdCnt); the
  // pending line, if any, starts at FLineFront.
  std::vector<char> FLineBuffer;
  int FLineFront = 0;
  int FRcvdCnt = 0;
  int FLineLength = 0;
  // A handler left a complete line unread at the front of the buffer.
  bool FLineWaiting = false;
};

// Waiting inside the event loop for a flag that an event handler sets.
class TCustomSyncWSocket : public TCustomLineWSocket {
 public:
  using TCustomLineWSocket::TCustomLineWSocket;

  // Clears the flag, calls Proc (when given), then waits for the flag.
  virtual int RunAndWait(bool& Flag, const std::function<void()>& Proc);
  // 0 once the flag is set; 12001 when the application is terminating first.
  virtual int WaitForFlag(bool& Flag);
};

// The socket class that the rest of the program creates.
class TWSocket : public TCustomSyncWSocket {
 public:
  using TCustomSyncWSocket::TCustomSyncWSocket;
};
