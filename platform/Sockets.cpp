// Socket calls and their readiness notifications.
//
// Each handle maps to a descriptor. WSAAsyncSelect watches the descriptor on the
// calling thread's event loop with two QSocketNotifiers and posts one message
// per readiness: reads are not watched again after a read, accept or close has
// been posted until the program reads or accepts (or registers again), and
// writability is watched only while a connect is pending or after a send could
// not take everything. Both notifiers are level-triggered, so they are enabled
// only for as long as a notification is due.

#include "platform/Sockets.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Messages.h"

namespace platform {
namespace {

thread_local int lastError = 0;
std::atomic<int> startups{0};

int Fail(int wsaError) {
  lastError = wsaError;
  return SOCKET_ERROR;
}

int FailErrno() { return Fail(ErrnoToWinSock(errno)); }

struct Record {
  int fd = -1;
  int type = SOCK_STREAM;
  bool listening = false;
  bool connected = false;  // established (stream) or bound (datagram): writable
  bool sendShutdown = false;
  bool connectPending = false;
  int deferredConnectError = 0;  // a connect refused at once, reported as FD_CONNECT
  HWND hwnd = 0;
  UINT msg = 0;
  long events = 0;
  bool readArmed = true;
  bool closePosted = false;
  bool writeWanted = false;
  linger requestedLinger{0, 0};
  bool lingerWaiting = false;
  std::uint32_t lingerStart = 0;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> writeNotifier;
};

std::mutex tableLock;
std::map<SOCKET, std::shared_ptr<Record>> table;
SOCKET nextHandle = 0x100;

std::shared_ptr<Record> Find(SOCKET s) {
  if (startups == 0) {
    lastError = WSANOTINITIALISED;
    return nullptr;
  }
  std::lock_guard lock(tableLock);
  auto it = table.find(s);
  if (it == table.end()) {
    lastError = WSAENOTSOCK;
    return nullptr;
  }
  return it->second;
}

SOCKET Adopt(int fd, int type, bool connected) {
  auto rec = std::make_shared<Record>();
  rec->fd = fd;
  rec->type = type;
  rec->connected = connected;
  std::lock_guard lock(tableLock);
  const SOCKET s = nextHandle++;
  if (nextHandle == INVALID_SOCKET) nextHandle = 0x100;  // after four billion sockets
  table.emplace(s, std::move(rec));
  return s;
}

void Post(SOCKET s, const Record& rec, long bit, int error) {
  if (rec.hwnd && rec.msg && (rec.events & bit))
    PostMessageA(rec.hwnd, rec.msg, s, static_cast<LPARAM>(bit | (static_cast<LPARAM>(error & 0xFFFF) << 16)));
}

void OnReadable(SOCKET s);
void OnWritable(SOCKET s);

void SetWatched(std::unique_ptr<QSocketNotifier>& notifier, SOCKET s, int fd, QSocketNotifier::Type type,
                bool wanted) {
  if (!notifier) {
    if (!wanted) return;
    notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [s, type] {
      if (type == QSocketNotifier::Read)
        OnReadable(s);
      else
        OnWritable(s);
    });
  }
  if (notifier->isEnabled() != wanted) notifier->setEnabled(wanted);
}

void UpdateWatch(SOCKET s, Record& rec) {
  const bool registered = rec.hwnd && rec.msg && rec.events;
  SetWatched(rec.readNotifier, s, rec.fd, QSocketNotifier::Read,
             registered && rec.readArmed && !rec.closePosted && !rec.connectPending);
  SetWatched(rec.writeNotifier, s, rec.fd, QSocketNotifier::Write,
             registered && (rec.connectPending || rec.writeWanted));
}

void OnReadable(SOCKET s) {
  auto rec = Find(s);
  if (!rec) return;
  if (rec->listening) {
    rec->readArmed = false;
    Post(s, *rec, FD_ACCEPT, 0);
  } else {
    char probe;
    const ssize_t n = ::recv(rec->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    const int err = n < 0 ? errno : 0;
    if (n > 0 || (n == 0 && rec->type == SOCK_DGRAM)) {
      rec->readArmed = false;
      Post(s, *rec, FD_READ, 0);
    } else if (n < 0 && (err == EAGAIN || err == EINTR)) {
      // readiness that went away: keep watching
    } else if (rec->type == SOCK_DGRAM) {
      rec->readArmed = false;  // an error queued by the network; recvfrom reports it
      Post(s, *rec, FD_READ, ErrnoToWinSock(err));
    } else {
      rec->closePosted = true;
      Post(s, *rec, FD_CLOSE, ErrnoToWinSock(err));
    }
  }
  UpdateWatch(s, *rec);
}

void OnWritable(SOCKET s) {
  auto rec = Find(s);
  if (!rec) return;
  if (rec->connectPending) {
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(rec->fd, SOL_SOCKET, SO_ERROR, &err, &len);
    rec->connectPending = false;
    if (err == 0) {
      rec->connected = true;
      Post(s, *rec, FD_CONNECT, 0);
      Post(s, *rec, FD_WRITE, 0);
    } else {
      rec->closePosted = true;
      Post(s, *rec, FD_CONNECT, ErrnoToWinSock(err));
    }
  } else if (rec->writeWanted) {
    rec->writeWanted = false;
    Post(s, *rec, FD_WRITE, 0);
  }
  UpdateWatch(s, *rec);
}

void Release(Record& rec) {
  rec.readNotifier.reset();
  rec.writeNotifier.reset();
  ::close(rec.fd);
}

bool IsNetworkOutcome(int err) {
  return err == ECONNREFUSED || err == ETIMEDOUT || err == ENETUNREACH || err == EHOSTUNREACH ||
         err == ECONNRESET;
}

bool StillConnected(int fd) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
  // A close shuts the sending side down first: the FIN waits behind the data,
  // and the connection delivers it still (FIN_WAIT1, LAST_ACK).
  return info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT ||
         info.tcpi_state == TCP_FIN_WAIT1 || info.tcpi_state == TCP_LAST_ACK;
}

}  // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
  const WORD version = 0x0101;
  if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;
  if (data) {
    data->wVersion = version;
    data->wHighVersion = version;
    data->szDescription = "POSIX sockets";
  }
  ++startups;
  return 0;
}

int WSACleanup() {
  if (startups == 0) return Fail(WSANOTINITIALISED);
  if (--startups == 0) {
    std::map<SOCKET, std::shared_ptr<Record>> closing;
    {
      std::lock_guard lock(tableLock);
      closing.swap(table);
    }
    for (auto& [s, rec] : closing) Release(*rec);
  }
  return 0;
}

int WSAGetLastError() { return lastError; }
void WSASetLastError(int err) { lastError = err; }

SOCKET socket(int af, int type, int protocol) {
  if (startups == 0) {
    lastError = WSANOTINITIALISED;
    return INVALID_SOCKET;
  }
  const int fd = ::socket(af, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  return Adopt(fd, type, false);
}

int bind(SOCKET s, const sockaddr* addr, int addrLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (::bind(rec->fd, addr, static_cast<socklen_t>(addrLen)) != 0) return FailErrno();
  if (rec->type == SOCK_DGRAM) rec->connected = true;
  return 0;
}

int listen(SOCKET s, int backlog) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (::listen(rec->fd, backlog) != 0) return FailErrno();
  rec->listening = true;
  UpdateWatch(s, *rec);
  return 0;
}

int connect(SOCKET s, const sockaddr* addr, int addrLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  const int r = ::connect(rec->fd, addr, static_cast<socklen_t>(addrLen));
  const int err = r == 0 ? 0 : errno;
  if (rec->type != SOCK_STREAM) {
    if (r != 0) return FailErrno();
    rec->connected = true;
    return 0;
  }
  if (r == 0 || err == EINPROGRESS) {
    rec->connectPending = true;
  } else if (IsNetworkOutcome(err)) {
    // Refused before the call returned: still report it the asynchronous way.
    rec->closePosted = true;
    rec->deferredConnectError = ErrnoToWinSock(err);
    if (rec->hwnd) {
      Post(s, *rec, FD_CONNECT, rec->deferredConnectError);
      rec->deferredConnectError = 0;
    }
  } else {
    return Fail(ErrnoToWinSock(err));
  }
  UpdateWatch(s, *rec);
  return Fail(WSAEWOULDBLOCK);
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrLen) {
  auto rec = Find(s);
  if (!rec) return INVALID_SOCKET;
  socklen_t len = addrLen ? static_cast<socklen_t>(*addrLen) : 0;
  const int fd = ::accept4(rec->fd, addr, addrLen ? &len : nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int err = errno;
  rec->readArmed = true;
  UpdateWatch(s, *rec);
  if (fd < 0) {
    lastError = ErrnoToWinSock(err);
    return INVALID_SOCKET;
  }
  if (addrLen) *addrLen = static_cast<int>(len);
  return Adopt(fd, SOCK_STREAM, true);
}

int send(SOCKET s, const char* buf, int len, int flags) {
  return sendto(s, buf, len, flags, nullptr, 0);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int toLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (len < 0) return Fail(WSAEINVAL);
  const ssize_t n = ::sendto(rec->fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to,
                             static_cast<socklen_t>(toLen));
  if (n < 0) {
    const int err = errno;
    if (err == EAGAIN) {
      rec->writeWanted = true;
      UpdateWatch(s, *rec);
    }
    return Fail(err == EPIPE && rec->sendShutdown ? WSAESHUTDOWN : ErrnoToWinSock(err));
  }
  if (n < len) {
    // The system took part of it, so its buffer is full: announce when there is room again.
    rec->writeWanted = true;
    UpdateWatch(s, *rec);
  }
  return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) { return recvfrom(s, buf, len, flags, nullptr, nullptr); }

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (len < 0) return Fail(WSAEINVAL);
  socklen_t alen = fromLen ? static_cast<socklen_t>(*fromLen) : 0;
  ssize_t n;
  if (len == 0 && rec->type == SOCK_STREAM) {
    // The system answers 0 to an empty read on any connection; WinSock answers
    // would-block while the connection is open and idle, so that an empty read
    // probes the connection's state.
    char probe;
    n = ::recv(rec->fd, &probe, 1, flags | MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) n = 0;
  } else {
    n = ::recvfrom(rec->fd, buf, static_cast<size_t>(len), flags, from, fromLen ? &alen : nullptr);
  }
  const int err = errno;
  if (!rec->readArmed) {
    rec->readArmed = true;
    UpdateWatch(s, *rec);
  }
  if (n < 0) return Fail(ErrnoToWinSock(err));
  if (fromLen) *fromLen = static_cast<int>(alen);
  return static_cast<int>(n);
}

int closesocket(SOCKET s) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  const linger& want = rec->requestedLinger;
  if (rec->type == SOCK_STREAM && want.l_onoff && want.l_linger > 0) {
    // A lingering close waits for the unsent data, up to the linger time; the
    // waiting is the caller's, through would-block, never a blocked thread.
    // Only a connection that still stands can deliver data: an opening that
    // failed or never finished counts its unanswered SYN as unsent.
    int unsent = 0;
    if (StillConnected(rec->fd)) ::ioctl(rec->fd, SIOCOUTQ, &unsent);
    linger applied{0, 0};
    if (unsent > 0) {
      if (!rec->lingerWaiting) {
        rec->lingerWaiting = true;
        rec->lingerStart = GetTickCount();
      }
      if (GetTickCount() - rec->lingerStart < static_cast<std::uint32_t>(want.l_linger) * 1000u)
        return Fail(WSAEWOULDBLOCK);
      applied = {1, 0};  // time is up: reset the connection
    }
    ::setsockopt(rec->fd, SOL_SOCKET, SO_LINGER, &applied, sizeof applied);
  }
  {
    std::lock_guard lock(tableLock);
    table.erase(s);
  }
  Release(*rec);
  return 0;
}

int shutdown(SOCKET s, int how) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (::shutdown(rec->fd, how) != 0) return FailErrno();
  if (how == SD_SEND || how == SD_BOTH) rec->sendShutdown = true;
  return 0;
}

int setsockopt(SOCKET s, int level, int optName, const void* optVal, int optLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (level == SOL_SOCKET && optName == SO_LINGER) {
    if (!optVal || optLen < static_cast<int>(sizeof(linger))) return Fail(WSAEFAULT);
    rec->requestedLinger = *static_cast<const linger*>(optVal);
    // A positive linger time would make close() block; closesocket waits for it instead.
    linger applied = rec->requestedLinger;
    if (applied.l_onoff && applied.l_linger > 0) applied = {0, 0};
    if (::setsockopt(rec->fd, SOL_SOCKET, SO_LINGER, &applied, sizeof applied) != 0) return FailErrno();
    return 0;
  }
  if (::setsockopt(rec->fd, level, optName, optVal, static_cast<socklen_t>(optLen)) != 0) return FailErrno();
  return 0;
}

int getsockopt(SOCKET s, int level, int optName, void* optVal, int* optLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (!optVal || !optLen) return Fail(WSAEFAULT);
  if (level == SOL_SOCKET && optName == SO_LINGER) {
    if (*optLen < static_cast<int>(sizeof(linger))) return Fail(WSAEFAULT);
    *static_cast<linger*>(optVal) = rec->requestedLinger;
    *optLen = sizeof(linger);
    return 0;
  }
  socklen_t len = static_cast<socklen_t>(*optLen);
  if (::getsockopt(rec->fd, level, optName, optVal, &len) != 0) return FailErrno();
  *optLen = static_cast<int>(len);
  return 0;
}

int ioctlsocket(SOCKET s, unsigned long cmd, unsigned long* arg) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (!arg) return Fail(WSAEFAULT);
  if (cmd == FIONREAD || cmd == FIONWRITE) {
    int n = 0;
    if (::ioctl(rec->fd, cmd, &n) != 0) return FailErrno();
    *arg = static_cast<unsigned long>(n);
    return 0;
  }
  if (cmd == FIONBIO) return 0;  // sockets here never block
  return Fail(WSAEINVAL);
}

long AcknowledgementAge(SOCKET s) {
  auto rec = Find(s);
  if (!rec) return -1;
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(rec->fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
      len < offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv)
    return -1;
  return static_cast<long>(info.tcpi_last_ack_recv);
}

int getsockname(SOCKET s, sockaddr* addr, int* addrLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (!addrLen) return Fail(WSAEFAULT);
  socklen_t len = static_cast<socklen_t>(*addrLen);
  if (::getsockname(rec->fd, addr, &len) != 0) return FailErrno();
  *addrLen = static_cast<int>(len);
  return 0;
}

int getpeername(SOCKET s, sockaddr* addr, int* addrLen) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (!addrLen) return Fail(WSAEFAULT);
  socklen_t len = static_cast<socklen_t>(*addrLen);
  if (::getpeername(rec->fd, addr, &len) != 0) return FailErrno();
  *addrLen = static_cast<int>(len);
  return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events) {
  auto rec = Find(s);
  if (!rec) return SOCKET_ERROR;
  if (hwnd && !IsWindow(hwnd)) return Fail(WSAEINVAL);
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->events = events;
  if (hwnd && msg && events) {
    rec->readArmed = true;
    if (rec->deferredConnectError) {
      Post(s, *rec, FD_CONNECT, rec->deferredConnectError);
      rec->deferredConnectError = 0;
    } else if (rec->connected && !rec->listening && !rec->connectPending) {
      Post(s, *rec, FD_WRITE, 0);
    }
  }
  UpdateWatch(s, *rec);
  return 0;
}

}  // namespace platform
