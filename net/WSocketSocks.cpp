// Connections through a SOCKS 5 proxy: the socket connects to the proxy,
// then negotiates (method, optional user code and password, connect request)
// before it reports OnSessionConnected to its owner.

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

#include "net/FireEvent.h"
#include "net/WSocket.h"
#include "platform/Messages.h"
#include "platform/Text.h"

using namespace platform;
using net::Fire;

namespace {

// The first octet of every request this file sends except the authentication request, and the
// version checked on the method and connect replies.
constexpr std::uint8_t kSocksVersion = 5;
// The user-name/password sub-negotiation has a version of its own; some
// proxies answer it with the protocol's version instead.
constexpr std::uint8_t kAuthVersion = 1;
// Offered when no authentication is configured; a method reply naming it skips straight to the
// connect request.
constexpr std::uint8_t kMethodNone = 0;
// Offered when FSocksAuthentication asks for a user code; a method reply naming it leads to
// SendAuthRequest.
constexpr std::uint8_t kMethodUsercode = 2;
// Address types of the connect reply; HandleConnectReply derives the reply's length from them, and
// the request always uses kAddressName.
constexpr std::uint8_t kAddressIPv4 = 1;
constexpr std::uint8_t kAddressName = 3;
// Each request must fit 128 octets: the connect request carries 7 octets
// besides the name, the authentication request 3 besides the two texts.
constexpr std::size_t kMaxDestinationName = 121;
// The user code and password are checked together: 60 and 65 bytes pass, 60 and 66 do not.
constexpr std::size_t kMaxCredentials = 125;

// Maps the proxy's reply codes 1 to 8 to their texts; any other code gives null, which
// HandleConnectReply reports as unassigned. For example, code 5 gives "connection refused" and
// failure code 20008.
const char* ReplyCodeText(int code) {
  static const char* texts[] = {"general SOCKS server failure", "connection not allowed by ruleset",
                                "network unreachable",          "host unreachable",
                                "connection refused",           "time to live expired",
                                "command not supported",        "address type not supported"};
  return code >= 1 && code <= 8 ? texts[code - 1] : nullptr;
}

}  // namespace

// ---- Properties

void TCustomSocksWSocket::AssignSocksText(const std::string& Value, const char* Name, std::string& Text,
                                          bool& Assigned) {
  // The value is changed only while closed; otherwise the error is reported and the old value
  // stays.
  if (FState != TSocketState::wsClosed) {
    ReportError(std::string("Can't change socks ") + Name + " if not closed");
    return;
  }
  // Assigned is true only for text that is not empty after trimming; for the server, false makes
  // Connect go without the proxy.
  Text = Trim(Value);
  Assigned = !Text.empty();
}

void TCustomSocksWSocket::SetSocksServer(const std::string& Value) {
  AssignSocksText(Value, "server", FSocksServer, FSocksServerAssigned);
}

void TCustomSocksWSocket::SetSocksPort(const std::string& Value) {
  AssignSocksText(Value, "port", FSocksPort, FSocksPortAssigned);
}

// Both the negotiation phase and the bytes left behind a connect reply are cleared, so a reused
// socket carries nothing into its next connection.
void TCustomSocksWSocket::ResetToDefaults() {
  TCustomWSocket::ResetToDefaults();
  FSocksPhase = TSocksPhase::socksIdle;
  FSocksServer.clear();
  FSocksPort.clear();
  FSocksServerAssigned = false;
  FSocksPortAssigned = false;
  FLeftoverCount = 0;
  FLeftoverPos = 0;
}

// An empty result means the credentials fit; Connect and SendAuthRequest treat any text as the
// failure to report.
std::string TCustomSocksWSocket::CredentialsError() const {
  if (FSocksUsercode.size() + FSocksPassword.size() <= kMaxCredentials) return {};
  return "connect: socks user code and password too long (125 bytes at most together)";
}

// ---- Connecting and listening

void TCustomSocksWSocket::Connect() {
  // Without a proxy, and for a socket in use (which the core refuses), the core decides.
  if (!FSocksServerAssigned || (FHSocket != INVALID_SOCKET && FState != TSocketState::wsClosed)) {
    // The core's Connect then decides, either directly to the destination or refusing a socket in
    // use.
    TCustomWSocket::Connect();
    return;
  }
  // Compared in lower case, so "TCP" is accepted as well.
  if (QString::fromStdString(FProtoStr).toLower() != "tcp") {
    ReportError("tcp is the only protocol supported thru socks server");
    return;
  }
  // The name's length travels in one octet of the connect request.
  if (FAddrStr.size() > kMaxDestinationName) {
    ReportError("connect: host name too long for a socks server (121 bytes at most)");
    return;
  }
  if (FSocksAuthentication == TSocksAuthentication::socksAuthenticateUsercode) {
    if (const std::string error = CredentialsError(); !error.empty()) {
      ReportError(error);
      return;
    }
  }
  try {
    // FSin receives the proxy's port and address, not the destination's; the destination port goes
    // into FSocksDestPort for the connect request, and the destination is sent by name.
    if (!FPortResolved) {
      FSin.sin_port = htons(WSocketResolvePort(FSocksPort, FProtoStr));
      FPortResolved = true;
    }
    if (!FAddrResolved) {
      FSin.sin_addr.s_addr = WSocketResolveHost(FSocksServer);
      FAddrResolved = true;
    }
    FSocksDestPort = WSocketResolvePort(FPortStr, FProtoStr);
  } catch (const std::exception& e) {
    ReportError("connect: " + std::string(e.what()));
    return;
  }
  // The phase is set before the core connects, so NotifySessionConnected starts the negotiation
  // instead of reporting to the owner.
  FSocksPhase = TSocksPhase::socksAwaitMethod;
  FSocksReplyCount = 0;
  // A Connect that opened nothing leaves no negotiation behind for a later connection.
  try {
    TCustomWSocket::Connect();
  } catch (...) {
    if (FState == TSocketState::wsClosed) FSocksPhase = TSocksPhase::socksIdle;
    throw;
  }
  // Covers a Connect that returned without throwing but opened nothing.
  if (FState == TSocketState::wsClosed) FSocksPhase = TSocksPhase::socksIdle;
}

// A proxied socket cannot accept connections, so Listen is refused while a proxy server is
// assigned.
void TCustomSocksWSocket::Listen() {
  if (FSocksServerAssigned) {
    ReportError("listening is not supported thru socks server");
    return;
  }
  TCustomWSocket::Listen();
}

// ---- Negotiation

void TCustomSocksWSocket::NotifySessionConnected(std::uint16_t Error) {
  // Only the connection to the proxy, while the method reply is awaited, is taken over; every
  // other report goes to the core.
  if (FSocksPhase != TSocksPhase::socksAwaitMethod) {
    TCustomWSocket::NotifySessionConnected(Error);
    return;
  }
  // OnSocksConnected fires on failure too; the owner then also hears the failed connection from
  // the core.
  NotifySocksConnected(Error);
  if (Error != 0) {
    TCustomWSocket::NotifySessionConnected(Error);
    return;
  }
  FSocksMethod = FSocksAuthentication == TSocksAuthentication::socksAuthenticateUsercode ? kMethodUsercode
                                                                                         : kMethodNone;
  // Version, one method, the method: {5, 1, 2} when a user code is to be used.
  const std::uint8_t request[] = {kSocksVersion, 1, FSocksMethod};
  Send(request, sizeof request);
}

bool TCustomSocksWSocket::NotifyDataAvailable(std::uint16_t Error) {
  // Outside a negotiation the bytes are the owner's.
  if (FSocksPhase == TSocksPhase::socksIdle) return TCustomWSocket::NotifyDataAvailable(Error);
  if (Error != 0) {
    SocksFail(Error, "data receive error");
    return false;
  }
  // Nothing received yet: the reply waits for the next read event.
  if (!ReadReply()) return true;
  switch (FSocksPhase) {
    case TSocksPhase::socksAwaitMethod: HandleMethodReply(); break;
    case TSocksPhase::socksAwaitAuth: HandleAuthReply(); break;
    // The connect reply's result is passed on, since that handler may already have offered the
    // owner its first bytes.
    case TSocksPhase::socksAwaitConnect: return HandleConnectReply();
    case TSocksPhase::socksIdle: break;
  }
  return true;
}

bool TCustomSocksWSocket::ReadReply() {
  // Each read appends to what earlier events collected, so a reply split over several events is
  // assembled here.
  const int n = Receive(FSocksReply + FSocksReplyCount, kReplyBufferSize - 1 - FSocksReplyCount);
  if (n <= 0) return false;
  FSocksReplyCount += n;
  return true;
}

void TCustomSocksWSocket::HandleMethodReply() {
  // The method reply is exactly two octets; fewer waits for more, and more fails the negotiation.
  if (FSocksReplyCount < 2) return;
  if (FSocksReplyCount > 2) {
    SocksFail(20001, "too much data availaible");
    return;
  }
  // Cleared before the next request goes out, so its reply is collected from the buffer's start.
  FSocksReplyCount = 0;
  if (FSocksReply[0] != kSocksVersion) {
    SocksFail(20002, "socks version error");
  } else if (FSocksReply[1] == kMethodNone) {
    // A user code was offered but the proxy needs none; the owner is told so.
    if (FSocksMethod == kMethodUsercode) NotifySocksAuthState(TSocksAuthState::socksAuthNotNeeded);
    SendConnectRequest();
  } else if (FSocksReply[1] == kMethodUsercode) {
    SendAuthRequest();
  } else {
    SocksFail(20003, "authentification method not acceptable");
  }
}

void TCustomSocksWSocket::HandleAuthReply() {
  // The version is judged on the first octet alone, and either version is accepted.
  if (FSocksReplyCount >= 1 && FSocksReply[0] != kAuthVersion && FSocksReply[0] != kSocksVersion) {
    NotifySocksAuthState(TSocksAuthState::socksAuthFailed);
    SocksFail(20002, "socks version error");
    return;
  }
  if (FSocksReplyCount < 2) return;
  if (FSocksReplyCount > 2) {
    NotifySocksAuthState(TSocksAuthState::socksAuthFailed);
    SocksFail(20001, "too much data availaible");
    return;
  }
  FSocksReplyCount = 0;
  // A status other than 0 is a refusal of the credentials.
  if (FSocksReply[1] != 0) {
    NotifySocksAuthState(TSocksAuthState::socksAuthFailed);
    SocksFail(20015, "socks authentication failed");
    return;
  }
  NotifySocksAuthState(TSocksAuthState::socksAuthSucceeded);
  SendConnectRequest();
}

bool TCustomSocksWSocket::HandleConnectReply() {
  // Version and status are judged as soon as their octets arrive, so a refusal is reported without
  // waiting for the bound address.
  if (FSocksReplyCount >= 1 && FSocksReply[0] != kSocksVersion) {
    SocksFail(20002, "socks version error");
    return true;
  }
  if (FSocksReplyCount >= 2 && FSocksReply[1] != 0) {
    const int code = FSocksReply[1];
    if (const char* text = ReplyCodeText(code))
      SocksFail(20003 + code, text);
    else
      SocksFail(20012, "unassigned error #" + std::to_string(code));
    return true;
  }
  // Five octets reach the address type (octet 3) and a name's length (octet 4).
  if (FSocksReplyCount < 5) return true;
  const std::uint8_t type = FSocksReply[3];
  // An IPv4 reply is 4 + 4 + 2 = 10 octets; a name of 9 bytes gives 9 + 7 = 16; any other type
  // gets 5, just enough to reach the check below.
  const int length = type == kAddressIPv4 ? 10 : type == kAddressName ? FSocksReply[4] + 7 : 5;
  if (FSocksReplyCount < length) return true;
  if (type != kAddressIPv4 && type != kAddressName) {
    SocksFail(20011, "address type not supported");
    return true;
  }
  // Idle before the owner is told, so its reads and data events now go to the core.
  FSocksPhase = TSocksPhase::socksIdle;
  // Bytes that came behind the reply are ready before the owner hears of the
  // connection, so that whatever it reads comes in order.
  FLeftoverCount = FSocksReplyCount - length;
  // The leftover begins right after the reply: a 10-octet IPv4 reply with 14 received leaves 4
  // octets at offset 10.
  FLeftoverPos = length;
  TCustomWSocket::NotifySessionConnected(0);
  // The owner's handler may have closed the socket.
  if (FState != TSocketState::wsConnected) return true;
  // OnDataSent was held back while negotiating.
  PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_WRITE);
  // Offered once even without bytes, then again while the handler takes some.
  bool handled;
  int before;
  do {
    before = FLeftoverCount;
    handled = NotifyDataAvailable(0);
  } while (handled && FState == TSocketState::wsConnected && FLeftoverCount > 0 && FLeftoverCount < before);
  return handled;
}

void TCustomSocksWSocket::SendAuthRequest() {
  // The user code and password may have changed since Connect checked them.
  if (!CredentialsError().empty()) {
    NotifySocksAuthState(TSocksAuthState::socksAuthFailed);
    SocksFail(20015, "socks authentication failed");
    return;
  }
  // The phase changes before the request is sent, so its reply is handled as the authentication's.
  FSocksPhase = TSocksPhase::socksAwaitAuth;
  NotifySocksAuthState(TSocksAuthState::socksAuthStarting);
  // Version, user-code length, user code, password length, password; each length fits one octet
  // because the total is at most 125.
  std::vector<std::uint8_t> request{kAuthVersion, static_cast<std::uint8_t>(FSocksUsercode.size())};
  request.insert(request.end(), FSocksUsercode.begin(), FSocksUsercode.end());
  request.push_back(static_cast<std::uint8_t>(FSocksPassword.size()));
  request.insert(request.end(), FSocksPassword.begin(), FSocksPassword.end());
  try {
    Send(request.data(), static_cast<int>(request.size()));
  } catch (const std::exception&) {
  }
}

void TCustomSocksWSocket::SendConnectRequest() {
  FSocksPhase = TSocksPhase::socksAwaitConnect;
  // Version 5, command 1, a reserved 0, a name, its length, then the port high octet first: port
  // 443 adds 0x01, 0xBB.
  std::vector<std::uint8_t> request{kSocksVersion, 1, 0, kAddressName, static_cast<std::uint8_t>(FAddrStr.size())};
  request.insert(request.end(), FAddrStr.begin(), FAddrStr.end());
  request.push_back(static_cast<std::uint8_t>(FSocksDestPort >> 8));
  request.push_back(static_cast<std::uint8_t>(FSocksDestPort & 0xFF));
  try {
    Send(request.data(), static_cast<int>(request.size()));
  } catch (const std::exception&) {
  }
}

// The owner gets OnSocksError, then a failed connection carrying the same code, and then the
// socket closes.
void TCustomSocksWSocket::SocksFail(int Code, const std::string& Msg) {
  NotifySocksError(Code, Msg);
  TCustomWSocket::NotifySessionConnected(static_cast<std::uint16_t>(Code));
  CloseWithError(true, Code);
}

void TCustomSocksWSocket::NotifySessionClosed(std::uint16_t Error) {
  // A connection that ends while the credentials are being judged counts as an authentication
  // failure.
  if (FSocksPhase == TSocksPhase::socksAwaitAuth) NotifySocksAuthState(TSocksAuthState::socksAuthFailed);
  TCustomWSocket::NotifySessionClosed(Error);
}

void TCustomSocksWSocket::NotifyDataSent(std::uint16_t Error) {
  // The owner may send once the proxy has connected, not into the negotiation.
  if (SocksNegotiating()) return;
  TCustomWSocket::NotifyDataSent(Error);
}

void TCustomSocksWSocket::NotifySocksConnected(std::uint16_t Error) { Fire(OnSocksConnected, this, Error); }
void TCustomSocksWSocket::NotifySocksError(int Error, const std::string& Msg) { Fire(OnSocksError, this, Error, Msg); }
void TCustomSocksWSocket::NotifySocksAuthState(TSocksAuthState AuthState) { Fire(OnSocksAuthState, this, AuthState); }

// ---- Bytes behind the connect reply

int TCustomSocksWSocket::ReadFromSocket(void* Buffer, int BufferSize, int Flags) {
  // A zero-length read probes the connection itself.
  if (FLeftoverCount <= 0 || BufferSize <= 0) return TCustomWSocket::ReadFromSocket(Buffer, BufferSize, Flags);
  // Bytes that arrived behind the connect reply are served from the reply buffer until none are
  // left; later reads go to the core.
  const int n = std::min(BufferSize, FLeftoverCount);
  std::memcpy(Buffer, FSocksReply + FLeftoverPos, static_cast<std::size_t>(n));
  FLeftoverPos += n;
  FLeftoverCount -= n;
  return n;
}

int TCustomSocksWSocket::RcvdCount() {
  // Counting the leftover first keeps the reported count in line with what ReadFromSocket hands
  // out.
  if (FLeftoverCount > 0) return FLeftoverCount;
  return TCustomWSocket::RcvdCount();
}
