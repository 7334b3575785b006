// The socket core: creation, the hidden window and its dispatch, the state
// machine, connecting, listening, accepting, receiving, closing and errors.

#include "net/WSocket.h"

#include <cstdarg>
#include <utility>

#include "net/FireEvent.h"
#include "platform/Messages.h"
#include "platform/Text.h"

using namespace platform;
using net::Fire;

namespace {

// Platform socket types.
constexpr int kStream = SOCK_STREAM;
constexpr int kDatagram = SOCK_DGRAM;
// Handler calls per read event while the peer keeps sending. Few enough that
// one event's reads (eight transfer blocks, about 2 MiB) keep a window's event
// loop waiting a few milliseconds at most; more gain no speed.
constexpr int kReadRoundsPerEvent = 8;

// Counts sockets constructed but not yet destroyed, across all instances. The destructor releases
// the socket library only when this count drops below one.
int LiveObjects = 0;

}  // namespace

// ---- Creation and destruction

TCustomWSocket::TCustomWSocket(QObject* AOwner, int SendChunkSize)
    : TComponent(AOwner),
      FWindow([this](UINT Msg, WPARAM wParam, LPARAM lParam) { HandleWindowMessage(Msg, wParam, lParam); }),
      FBufSize(SendChunkSize > 0 ? SendChunkSize : TBuffer::kDefaultSize) {
  // Every field gets its closed-state value before anything can throw.
  ResetToDefaults();
  ++LiveObjects;
  try {
    EnsureSocketLibrary("wsock32.dll");
  } catch (...) {
    // When loading the library throws, the constructor fails and no destructor runs, so the count
    // taken above is given back here.
    --LiveObjects;
    throw;
  }
}

TCustomWSocket::~TCustomWSocket() {
  // Comes first so that the Close below fires no OnSessionClosed, since CloseWithError checks
  // IsDestroying.
  Destroying();
  try {
    // Errors here are swallowed because a destructor must not throw.
    CancelDnsLookup();
  } catch (const std::exception&) {
  }
  try {
    if (FState != TSocketState::wsClosed) Close();
  } catch (const std::exception& e) {
    HandleApplicationException(e);  // a destructor cannot pass it on
  }
  // The counter is set back to zero after the release, so it cannot stay negative.
  if (--LiveObjects < 1) {
    ReleaseSocketLibrary();
    LiveObjects = 0;
  }
  // Chunks still queued are freed after the handle is gone, when nothing can send them any more.
  ClearSendChain();
}

// ---- Hidden window

LRESULT TCustomWSocket::HandleWindowMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Three messages belong to the socket. Any other message goes to the default procedure, so the
  // hidden window behaves as an ordinary window.
  switch (Msg) {
    case WM_SOCKET_NOTIFY:
      HandleSocketEvent(wParam, lParam);
      return 0;
    case WM_LOOKUP_DONE:
      // The flag tells the shared handler whether this was a forward or a reverse lookup.
      HandleLookupDone(wParam, lParam, false);
      return 0;
    case WM_REVERSE_LOOKUP_DONE:
      HandleLookupDone(wParam, lParam, true);
      return 0;
    default:
      return DefWindowProcA(FWindow.Handle(), Msg, wParam, lParam);
  }
}

// ---- Socket events

void TCustomWSocket::HandleSocketEvent(WPARAM wParam, LPARAM lParam) {
  // Notifications for a handle this socket no longer holds are stale.
  if (FHSocket == INVALID_SOCKET || wParam != FHSocket || FPaused) return;
  // The message's lParam carries the event bits in its low word and the error code in its high
  // word.
  const WORD events = WSAGETSELECTEVENT(lParam);
  const WORD error = WSAGETSELECTERROR(lParam);
  // A handler that closes the socket has ended the connection, and its close
  // was reported then: the rest of the message belongs to a connection that is gone.
  const SOCKET handle = FHSocket;
  // A handler that closes the socket sets FHSocket to INVALID_SOCKET. One that closes and
  // reconnects gets a new handle. In both cases the comparison is true and the rest of this
  // message is dropped.
  const auto closedMeanwhile = [&] { return FHSocket != handle; };
  if (events & FD_CONNECT) {
    // The state becomes connected even when the connect failed, so the handler always sees
    // wsConnected together with the error code. A nonzero code is then followed by Close, which
    // fires OnSessionClosed if it is set and not yet fired.
    SetState(TSocketState::wsConnected);
    NotifySessionConnected(error);
    // The handler may have closed the socket already.
    if (error != 0 && FState != TSocketState::wsClosed) Close();
  }
  if (closedMeanwhile()) return;
  // A bounded drain of at most kReadRoundsPerEvent handler calls.
  if (events & FD_READ) DrainReceive(error, kReadRoundsPerEvent);
  if (closedMeanwhile()) return;
  if (events & FD_WRITE) {
    // OnDataSent fires only once FAllSent is set after this send attempt. A partial send waits for
    // the next write event.
    TryToSend();
    if (FAllSent && OnDataSent) NotifyDataSent(error);
  }
  if (closedMeanwhile()) return;
  // Only a listening socket gets this bit, and its handler is expected to call Accept.
  if (events & FD_ACCEPT) NotifySessionAvailable(error);
  if (closedMeanwhile()) return;
  // When FD_CONNECT and FD_CLOSE arrive in one message, the connect branch has already set
  // wsConnected, so the close is handled in the same pass.
  if ((events & FD_CLOSE) && FState != TSocketState::wsConnecting) {
    // The peer has closed: what it sent is finite, so all of it is delivered now.
    DrainReceive(0, -1);
    if (closedMeanwhile()) return;
    // FCloseInvoked is shared with CloseWithError, so the Close below cannot fire OnSessionClosed
    // a second time.
    if (OnSessionClosed && !FCloseInvoked) {
      FCloseInvoked = true;
      NotifySessionClosed(error);
    }
    if (FState != TSocketState::wsClosed) Close();
  }
}

// ---- Draining what was received

void TCustomWSocket::DrainReceive(WORD Error, int MaxRounds) {
  // Without an OnDataAvailable handler, received bytes are read into this buffer 1024 at a time
  // and dropped, so the socket does not keep signalling data that nobody takes.
  char scratch[1024];
  try {
    for (int round = 1;; ++round) {
      // Cleared every round, so the check below only sees errors from this round's reads. A
      // handler's own Receive records its failure here through CountRead.
      FLastError = 0;
      const std::int64_t consumedBefore = FConsumed;
      // FConsumed grows through Receive, ReceiveFrom and ReceiveString, so comparing it with its
      // earlier value shows whether the handler took any bytes.
      if (NotifyDataAvailable(Error)) {
        // A handler that takes nothing would be called forever.
        if (FConsumed == consumedBefore) break;
      } else if (ReadFromSocket(scratch, sizeof scratch, 0) < 0) {
        FLastError = WSAGetLastError();
        // Would-block means the socket is empty, which ends the drain normally rather than as an
        // error.
        if (FLastError == WSAEWOULDBLOCK) {
          FLastError = 0;
          break;
        }
      }
      if (FLastError != 0) break;
      unsigned long count = 0;
      // FIONREAD reports how many bytes the platform still holds for this socket.
      if (ioctlsocket(FHSocket, FIONREAD, &count) != 0) {
        FLastError = WSAGetLastError();
        break;
      }
      const bool held = HoldsReceivedBytes();
      // More is waiting: a bounded pass lets the rest come with the next read
      // event, so the thread's other events and waits get their turn meanwhile.
      if ((count == 0 && !held) || round == MaxRounds) {
        // Bytes a layer holds have no platform event to come with: this socket posts one.
        if (count == 0 && held) PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_READ);
        break;
      }
    }
  } catch (...) {
    // An exception of the handler ends this pass; the next read event starts another.
  }
}

// ---- Defaults

void TCustomWSocket::ResetToDefaults() {
  // Puts the socket back in its unconfigured state after every close. Addr and Port count as
  // unassigned again and must be set before the next Connect or Listen, while the protocol stays
  // TCP.
  FSin = sockaddr_in{};
  FSin.sin_family = AF_INET;
  FPortAssigned = false;
  FAddrAssigned = false;
  FPortResolved = false;
  FAddrResolved = false;
  FProtoResolved = false;
  FProtoAssigned = true;
  FProto = IPPROTO_TCP;
  FProtoStr = "tcp";
  FType = kStream;
  // Lingering on with a zero timeout makes closesocket drop unsent data and reset the connection
  // instead of waiting.
  FLingerOnOff = TSocketLingerOnOff::wsLingerOn;
  FLingerTimeout = 0;
  FHSocket = INVALID_SOCKET;
  FState = TSocketState::wsClosed;
  // Nothing is queued, so a socket that has never sent counts as having sent everything.
  FAllSent = true;
  FPaused = false;
  FReadCount = 0;
  FCloseInvoked = false;
}

// ---- Property setters

void TCustomWSocket::AssignText(const std::string& Value, const char* Name, std::string& Text, bool& Assigned,
                                bool& Resolved) {
  // Setting the value a field already holds is accepted in any state, because this returns before
  // the state check.
  if (Assigned && Value == Text) return;
  if (FState != TSocketState::wsClosed) {
    ReportError(std::string("Cannot change ") + Name + " if not closed");
    return;
  }
  // An empty or all-blank value unassigns the field, so Connect and Listen then refuse it. A
  // nonempty value forces the next open to resolve it again.
  Text = Trim(Value);
  Assigned = !Text.empty();
  if (Assigned) Resolved = false;
}

void TCustomWSocket::SetAddr(const std::string& Value) {
  AssignText(Value, "Addr", FAddrStr, FAddrAssigned, FAddrResolved);
}

void TCustomWSocket::SetPort(const std::string& Value) {
  AssignText(Value, "Port", FPortStr, FPortAssigned, FPortResolved);
}

void TCustomWSocket::SetProto(const std::string& Value) {
  AssignText(Value, "Proto", FProtoStr, FProtoAssigned, FProtoResolved);
}

TSocketSendFlags TCustomWSocket::SendFlags() const {
  // Any value other than MSG_OOB reads back as normal.
  return FSendFlags == MSG_OOB ? TSocketSendFlags::wsSendUrgent : TSocketSendFlags::wsSendNormal;
}

void TCustomWSocket::SetSendFlags(TSocketSendFlags Value) {
  switch (Value) {
    case TSocketSendFlags::wsSendNormal: FSendFlags = 0; break;
    case TSocketSendFlags::wsSendUrgent: FSendFlags = MSG_OOB; break;
    // An out-of-range value leaves the current flags unchanged.
    default: ReportError("Invalid SendFlags");
  }
}

// Fires OnChangeState on every call, even when the state does not change.
void TCustomWSocket::SetState(TSocketState NewState) {
  const TSocketState old = FState;
  FState = NewState;
  NotifyChangeState(old, NewState);
}

// ---- Resolving, connecting and listening

void TCustomWSocket::ResolveAddressRecord() {
  // Each part is resolved only once, until its setter clears the flag. The protocol decides the
  // socket type: UDP gives a datagram socket and anything else a stream. A resolver that throws
  // leaves the parts before it resolved.
  if (!FProtoResolved) {
    FProto = WSocketResolveProto(FProtoStr);
    FType = FProto == IPPROTO_UDP ? kDatagram : kStream;
    FProtoResolved = true;
  }
  if (!FPortResolved) {
    FPortNum = WSocketResolvePort(FPortStr, FProtoStr);
    // The port is stored in network byte order, as sockaddr_in requires.
    FSin.sin_port = htons(FPortNum);
    FPortResolved = true;
  }
  if (!FAddrResolved) {
    FSin.sin_addr.s_addr = WSocketResolveHost(FAddrStr);
    FAddrResolved = true;
  }
}

bool TCustomWSocket::OpenResolvedSocket(const char* ResolvePrefix, const char* SocketOperation) {
  try {
    ResolveAddressRecord();
  } catch (const std::exception& e) {
    // The resolver's text follows the prefix, for example "connect: " followed by the failure.
    ReportError(ResolvePrefix + std::string(e.what()));
    return false;
  }
  // Empties the queue first, so nothing queued for an earlier connection goes out on the new
  // handle.
  ClearSendChain();
  FHSocket = platform::socket(AF_INET, FType, FProto);
  if (FHSocket == INVALID_SOCKET) {
    ReportSocketError(SocketOperation);
    return false;
  }
  return true;
}

void TCustomWSocket::Connect() {
  // A live handle is refused only when the state is not closed.
  if (FHSocket != INVALID_SOCKET && FState != TSocketState::wsClosed) {
    ReportError("Connect: Socket already in use");
    return;
  }
  if (!FPortAssigned) {
    ReportError("Connect: No Port Specified");
    return;
  }
  if (!FAddrAssigned) {
    ReportError("Connect: No IP Address Specified");
    return;
  }
  if (!FProtoAssigned) {
    ReportError("Connect: No Protocol Specified");
    return;
  }
  if (!OpenResolvedSocket("connect: ", "Connect (socket)")) return;
  SetState(TSocketState::wsOpened);
  const int on = 1;
  // A datagram socket is bound to any local address with a port the platform picks. The broadcast
  // option is set only when the target is 255.255.255.255.
  if (FType == kDatagram) {
    BindAnyAddress();
    if (FSin.sin_addr.s_addr == INADDR_BROADCAST &&
        platform::setsockopt(FHSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      ReportSocketError("setsockopt(SO_BROADCAST)");
      return;
    }
  } else {
    ApplyLinger();
    if (platform::setsockopt(FHSocket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
      ReportSocketError("setsockopt(SO_KEEPALIVE)");
      return;
    }
    if (platform::setsockopt(FHSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
      ReportSocketError("setsockopt(SO_REUSEADDR)");
      return;
    }
  }
  // Registering before connect means FD_CONNECT cannot be missed. WSAAsyncSelect also makes the
  // socket non-blocking, so the connect below normally answers would-block.
  if (WSAAsyncSelect(FHSocket, FWindow.Handle(), WM_SOCKET_NOTIFY,
                     FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE) != 0) {
    ReportSocketError("WSAAsyncSelect");
    return;
  }
  // A datagram socket has no handshake, so it reports connected with code 0 at once.
  if (FType == kDatagram) {
    SetState(TSocketState::wsConnected);
    NotifySessionConnected(0);
    return;
  }
  // Would-block means the connect is in progress. Its result arrives later as FD_CONNECT in
  // HandleSocketEvent.
  if (platform::connect(FHSocket, reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin) == 0 ||
      WSAGetLastError() == WSAEWOULDBLOCK) {
    SetState(TSocketState::wsConnecting);
  } else {
    FLastError = WSAGetLastError();
    ReportSocketError("Connect");
  }
}

void TCustomWSocket::BindAnyAddress() {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = INADDR_ANY;
  // Port 0 lets the platform choose a free local port.
  local.sin_port = 0;
  if (platform::bind(FHSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ReportErrorFmt("winsock.bind failed, error #%d", WSAGetLastError());
    return;
  }
  int len = sizeof local;
  if (platform::getsockname(FHSocket, reinterpret_cast<sockaddr*>(&local), &len) != 0)
    ReportErrorFmt("winsock.getsockname failed, error #%d", WSAGetLastError());
}

void TCustomWSocket::Listen() {
  // The checks run in this order, and the first unassigned field is reported with WSAEINVAL.
  const std::pair<bool, const char*> checks[] = {{FPortAssigned, "listen: port not assigned"},
                                                 {FProtoAssigned, "listen: protocol not assigned"},
                                                 {FAddrAssigned, "listen: address not assigned"}};
  for (const auto& [assigned, operation] : checks) {
    if (!assigned) {
      WSASetLastError(WSAEINVAL);
      ReportSocketError(operation);
      return;
    }
  }
  if (!OpenResolvedSocket("listen: ", "socket")) return;
  if (platform::bind(FHSocket, reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin) != 0) {
    // The state is still closed, so no Close would reach this socket later.
    const int error = WSAGetLastError();
    platform::closesocket(FHSocket);
    FHSocket = INVALID_SOCKET;
    WSASetLastError(error);
    ReportSocketError("Bind");
    return;
  }
  SetState(TSocketState::wsBound);
  // A datagram socket skips listen. It passes through bound, listening and connected, firing
  // OnChangeState each time, and then OnSessionConnected with 0.
  if (FType == kDatagram) {
    SetState(TSocketState::wsListening);
    SetState(TSocketState::wsConnected);
    NotifySessionConnected(0);
  } else {
    // Allows up to 5 pending connections in the queue.
    if (platform::listen(FHSocket, 5) != 0) {
      ReportSocketError("Listen");
      return;
    }
    SetState(TSocketState::wsListening);
  }
  // FD_CONNECT is not requested, because a listening socket never connects.
  if (WSAAsyncSelect(FHSocket, FWindow.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE) != 0)
    ReportSocketError("WSAASyncSelect");
}

// ---- Accepting and adopting

SOCKET TCustomWSocket::Accept() {
  if (FState != TSocketState::wsListening) {
    WSASetLastError(WSAEINVAL);
    ReportSocketError("not a listening socket");
    return INVALID_SOCKET;
  }
  int len = sizeof FSin;
  // On success FSin is overwritten with the peer's address. The returned handle belongs to the
  // caller, who may adopt it, for instance with Dup on another socket.
  const SOCKET accepted = platform::accept(FHSocket, reinterpret_cast<sockaddr*>(&FSin), &len);
  if (accepted == INVALID_SOCKET) ReportSocketError("Accept");
  return accepted;
}

void TCustomWSocket::Dup(SOCKET NewHSocket) {
  // Zero and INVALID_SOCKET are both refused as handles.
  if (NewHSocket == 0 || NewHSocket == INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    ReportSocketError("Dup");
    return;
  }
  if (FState != TSocketState::wsClosed) {
    // An open socket's own handle is closed directly. Neither OnSessionClosed nor ResetToDefaults
    // runs, so the address settings survive.
    const int result = platform::closesocket(FHSocket);
    FHSocket = INVALID_SOCKET;
    if (result != 0) {
      ReportSocketError("Dup (closesocket)");
      return;
    }
    SetState(TSocketState::wsClosed);
  }
  FHSocket = NewHSocket;
  ApplyLinger();
  // The adopted handle goes straight to wsConnected, without FD_CONNECT or OnSessionConnected.
  if (WSAAsyncSelect(FHSocket, FWindow.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0)
    ReportSocketError("WSAAsyncSelect");
  else
    SetState(TSocketState::wsConnected);
}

// ---- Receiving

int TCustomWSocket::ReadFromSocket(void* Buffer, int BufferSize, int Flags) {
  // A raw read that updates no counters. DrainReceive uses it to discard bytes that no handler
  // takes.
  return platform::recv(FHSocket, static_cast<char*>(Buffer), BufferSize, Flags);
}

// A failure stores the platform error. Any other result is added to both counters, and only a
// nonzero count refreshes the traffic tick.
int TCustomWSocket::CountRead(int Result) {
  if (Result < 0) {
    FLastError = WSAGetLastError();
  } else {
    FReadCount += Result;
    FConsumed += Result;
    if (Result > 0) FTrafficTick = GetTickCount();
  }
  return Result;
}

int TCustomWSocket::Receive(void* Buffer, int BufferSize) { return CountRead(ReadFromSocket(Buffer, BufferSize, 0)); }

std::string TCustomWSocket::ReceiveString() {
  // A count of 0 or less, including -1 on failure, gives an empty string.
  const int count = RcvdCount();
  if (count <= 0) return {};
  std::string result(static_cast<std::size_t>(count), '\0');
  const int n = ReadFromSocket(result.data(), count, 0);
  if (n <= 0) return {};
  // Advancing FConsumed lets DrainReceive see that the handler took bytes. For example, with 300
  // bytes queued but recv returning 120, the string is shrunk to 120.
  FConsumed += n;
  FTrafficTick = GetTickCount();
  result.resize(static_cast<std::size_t>(n));
  return result;
}

int TCustomWSocket::ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen) {
  // Counted like Receive. From receives the sender's address and FromLen its length.
  return CountRead(platform::recvfrom(FHSocket, static_cast<char*>(Buffer), BufferSize, 0,
                                      reinterpret_cast<sockaddr*>(&From), &FromLen));
}

int TCustomWSocket::RcvdCount() {
  unsigned long count = 0;
  // Returns -1 after reporting the error, and the report throws when no OnError is set.
  if (ioctlsocket(FHSocket, FIONREAD, &count) != 0) {
    ReportSocketError("ioctlSocket");
    return -1;
  }
  return static_cast<int>(count);
}

// ---- Closing

void TCustomWSocket::CloseWithError(bool ShutdownFirst, int Error) {
  // Without a handle only the state and defaults are reset, and no session-closed event fires.
  if (FHSocket == INVALID_SOCKET) {
    if (FState != TSocketState::wsClosed) {
      SetState(TSocketState::wsClosed);
      ResetToDefaults();
    }
    return;
  }
  if (FState == TSocketState::wsClosed) return;
  // Shutting down sending first tells the peer that no more data follows before the handle goes
  // away.
  if (ShutdownFirst) Shutdown(SD_SEND);
  const SOCKET closing = FHSocket;
  while (platform::closesocket(closing) != 0) {
    FLastError = WSAGetLastError();
    // The socket library is already gone, so the handle counts as closed and the normal reset
    // follows.
    if (FLastError == WSANOTINITIALISED) break;
    if (FLastError != WSAEWOULDBLOCK) {
      FHSocket = INVALID_SOCKET;
      ReportSocketError("Disconnect (closesocket)");
      return;
    }
    // A lingering close waits for its unsent data; events go on meanwhile.
    WaitForEvents(kWaitSliceMs);
    if (FHSocket != closing) return;  // an event handler closed it meanwhile
  }
  FHSocket = INVALID_SOCKET;
  // Nothing can be waiting in the platform for a handle that is closed.
  FPlatformUnsent = 0;
  SetState(TSocketState::wsClosed);
  // Fires at most once per connection, never during destruction, and carries Error; Close passes
  // 0.
  if (!IsDestroying() && !FCloseInvoked && OnSessionClosed) {
    FCloseInvoked = true;
    NotifySessionClosed(static_cast<WORD>(Error));
  }
  try {
    // Runs after the event, so an OnSessionClosed handler still sees the old address and port. It
    // also clears FCloseInvoked for the next connection.
    ResetToDefaults();
  } catch (const std::exception&) {
  }
}

void TCustomWSocket::Close() { CloseWithError(true, 0); }

// Cancels any lookup, drops every queued chunk, and closes without shutting down sending first.
void TCustomWSocket::Abort() {
  CancelDnsLookup();
  ClearSendChain();
  if (FState == TSocketState::wsConnected) {
    // With lingering off, closesocket returns at once instead of waiting for unsent data.
    // ResetToDefaults turns it back on afterwards.
    FLingerOnOff = TSocketLingerOnOff::wsLingerOff;
    ApplyLinger();
  }
  CloseWithError(false, 0);
}

void TCustomWSocket::Shutdown(int How) {
  if (FHSocket != INVALID_SOCKET) platform::shutdown(FHSocket, How);
}

void TCustomWSocket::ApplyLinger() {
  // wsLingerNoSet leaves the platform's own default in place.
  if (FLingerOnOff == TSocketLingerOnOff::wsLingerNoSet) return;
  if (FHSocket == INVALID_SOCKET) {
    ReportError("Cannot set linger option at this time");
    return;
  }
  linger value{};
  value.l_onoff = FLingerOnOff == TSocketLingerOnOff::wsLingerOn ? 1 : 0;
  // l_linger is 16 bits wide, so only the low 16 bits are kept: a timeout of 70000 becomes 4464.
  value.l_linger = FLingerTimeout & 0xFFFF;
  if (platform::setsockopt(FHSocket, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
    ReportSocketError("setsockopt(SO_LINGER)");
}

int TCustomWSocket::Pause() {
  FPaused = true;
  // Asking for no events stops notifications. FPaused also makes HandleSocketEvent drop messages
  // that were already queued.
  return WSAAsyncSelect(FHSocket, FWindow.Handle(), 0, 0);
}

int TCustomWSocket::Resume() {
  FPaused = false;
  // Resume asks for read, write, connect and close events only.
  return WSAAsyncSelect(FHSocket, FWindow.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
}

void TCustomWSocket::WaitUntilClosed() {
  while (FHSocket != INVALID_SOCKET && FState != TSocketState::wsClosed) {
    ProcessMessages();
    unsigned long count = 0;
    if (ioctlsocket(FHSocket, FIONREAD, &count) != 0) break;
    // Bytes already queued are handed to the data handler before the socket is probed.
    if (count > 0) NotifyDataAvailable(0);
    // An empty read answers would-block while the connection is open and idle.
    char probe;
    // Clearing the error first means a result that sets no error reads as 0 and ends the wait,
    // instead of a stale would-block repeating it.
    WSASetLastError(0);
    if (ReadFromSocket(&probe, 0, 0) < 1) {
      FLastError = WSAGetLastError();
      if (FLastError != WSAEWOULDBLOCK) break;
    }
    // Waits one slice, during which events keep being handled.
    WaitForEvents(kWaitSliceMs);
  }
}

// ---- Addresses

std::string TCustomWSocket::GetPeerName() {
  // The literal text "error" stands for both "not connected" and a failed query.
  if (FState != TSocketState::wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof peer;
  if (platform::getpeername(FHSocket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    ReportSocketError("GetPeerName");
    return "error";
  }
  // Gives the address in dotted decimal form.
  return ::inet_ntoa(peer.sin_addr);
}

int TCustomWSocket::GetPeerSockAddr(sockaddr_in& Addr, int& AddrLen) {
  // Returns -1 without asking the platform unless the socket is connected.
  if (FState != TSocketState::wsConnected) return -1;
  return platform::getpeername(FHSocket, reinterpret_cast<sockaddr*>(&Addr), &AddrLen);
}

int TCustomWSocket::GetSockName(sockaddr_in& Addr, int& AddrLen) {
  return platform::getsockname(FHSocket, reinterpret_cast<sockaddr*>(&Addr), &AddrLen);
}

std::string TCustomWSocket::GetLocalPort() {
  // Only a bound, connected or listening socket has a local port to report.
  if (FState != TSocketState::wsBound && FState != TSocketState::wsConnected && FState != TSocketState::wsListening)
    return "error";
  sockaddr_in local{};
  int len = sizeof local;
  if (GetSockName(local, len) != 0) return "error";
  return std::to_string(ntohs(local.sin_port));
}

// ---- Errors and events

void TCustomWSocket::ReportSocketError(const std::string& Operation) {
  const int code = WSAGetLastError();
  // For example: "Error 10054 in function Recv", then a line break and the code's text.
  const std::string message = "Error " + std::to_string(code) + " in function " + Operation + "\r\n" +
                              WSocketErrorText(code);
  // A reset or unconnected socket is closed on the spot and set to wsClosed, without
  // OnSessionClosed.
  if (code == WSAECONNRESET || code == WSAENOTCONN) {
    platform::closesocket(FHSocket);
    FHSocket = INVALID_SOCKET;
    SetState(TSocketState::wsClosed);
  }
  // Stored before reporting, so an OnError handler can read the code.
  FLastError = code;
  ReportError(message);
}

void TCustomWSocket::ReportError(const std::string& Msg) {
  // A handler receives no message text; the text only travels in the exception thrown when no
  // handler is set.
  if (OnError) {
    NotifyError();
    return;
  }
  throw ESocketException(Msg);
}

void TCustomWSocket::ReportErrorFmt(const char* Format, ...) {
  va_list args;
  va_start(args, Format);
  const std::string message = FormatV(Format, args);
  va_end(args);
  ReportError(message);
}

bool TCustomWSocket::NotifyDataAvailable(WORD Error) {
  // The result tells DrainReceive whether a handler exists to take the bytes.
  if (!OnDataAvailable) return false;
  Fire(OnDataAvailable, this, Error);
  return true;
}

void TCustomWSocket::NotifySessionAvailable(WORD Error) { Fire(OnSessionAvailable, this, Error); }
void TCustomWSocket::NotifySessionConnected(WORD Error) { Fire(OnSessionConnected, this, Error); }
void TCustomWSocket::NotifySessionClosed(WORD Error) { Fire(OnSessionClosed, this, Error); }
void TCustomWSocket::NotifyDataSent(WORD Error) { Fire(OnDataSent, this, Error); }
void TCustomWSocket::NotifyDnsLookupDone(WORD Error) { Fire(OnDnsLookupDone, this, Error); }
void TCustomWSocket::NotifyError() { Fire(OnError, this); }

void TCustomWSocket::NotifyChangeState(TSocketState OldState, TSocketState NewState) {
  Fire(OnChangeState, this, OldState, NewState);
}
