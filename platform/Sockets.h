#pragma once
// The socket library: WinSock 1.1 calls over POSIX sockets. Error numbers are
// WinSock's everywhere; readiness is announced by posting messages to a window
// (WSAAsyncSelect). Every socket is non-blocking; no call blocks the thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Handles are 32-bit numbers that are never reused within a process.
using SOCKET = std::uint32_t;
constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
constexpr int SOCKET_ERROR = -1;

// WinSock error numbers.
enum : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAESOCKTNOSUPPORT = 10044,
  WSAEOPNOTSUPP = 10045,
  WSAEPFNOSUPPORT = 10046,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETOOMANYREFS = 10059,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAELOOP = 10062,
  WSAENAMETOOLONG = 10063,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSAENOTEMPTY = 10066,
  WSAEPROCLIM = 10067,
  WSAEUSERS = 10068,
  WSAEDQUOT = 10069,
  WSAESTALE = 10070,
  WSAEREMOTE = 10071,
  WSASYSNOTREADY = 10091,
  WSAVERNOTSUPPORTED = 10092,
  WSANOTINITIALISED = 10093,
  WSAHOST_NOT_FOUND = 11001,
  WSATRY_AGAIN = 11002,
  WSANO_RECOVERY = 11003,
  WSANO_DATA = 11004,
};

// Event bits of WSAAsyncSelect.
enum : long { FD_READ = 1, FD_WRITE = 2, FD_OOB = 4, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };

constexpr int SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2;

// The error numbers of this process's system calls and name lookups, as WinSock numbers.
int ErrnoToWinSock(int err);
int AddrInfoErrorToWinSock(int eaiError);

struct WSADATA {
  WORD wVersion = 0;
  WORD wHighVersion = 0;
  std::string szDescription;
};

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int err);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* addr, int addrLen);
int listen(SOCKET s, int backlog);
// A stream connect always answers would-block; its outcome arrives as FD_CONNECT.
int connect(SOCKET s, const sockaddr* addr, int addrLen);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrLen);
int send(SOCKET s, const char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int toLen);
int recv(SOCKET s, char* buf, int len, int flags);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromLen);
// Never blocks: where a lingering close would wait, it answers would-block and
// the caller retries after processing messages.
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
// Option levels and names are the system's (SOL_SOCKET, SO_LINGER with struct linger, ...).
int setsockopt(SOCKET s, int level, int optName, const void* optVal, int optLen);
int getsockopt(SOCKET s, int level, int optName, void* optVal, int* optLen);
// Bytes written but not yet taken by the peer (BSD's name for it).
constexpr unsigned long FIONWRITE = TIOCOUTQ;
// FIONREAD (bytes readable now), FIONWRITE and FIONBIO.
int ioctlsocket(SOCKET s, unsigned long cmd, unsigned long* arg);
// Milliseconds since the peer of a stream connection last acknowledged
// anything, which is when it last took bytes of the send queue (FIONWRITE)
// if the queue shrank since; -1 when the platform cannot tell.
long AcknowledgementAge(SOCKET s);
int getsockname(SOCKET s, sockaddr* addr, int* addrLen);
int getpeername(SOCKET s, sockaddr* addr, int* addrLen);

// Posts (handle, event bits | error << 16) to the window as the socket becomes
// ready; a mask of 0 stops all notifications of the handle.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events);

inline WORD WSAGETSELECTEVENT(LPARAM l) { return static_cast<WORD>(l & 0xFFFF); }
inline WORD WSAGETSELECTERROR(LPARAM l) { return static_cast<WORD>((l >> 16) & 0xFFFF); }

}  // namespace platform
