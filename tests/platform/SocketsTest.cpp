/*
 * Tests the WinSock-style socket layer and its name lookups on loopback. Readiness, connect
 * outcomes and lookup completions arrive as messages to a window. The Recorder stores each message
 * as a Note, and the tests wait for notes with WaitUntil, then Settle so that extra notes can show
 * up before exact event sequences are compared. The tests also cover error-number mapping, handle
 * reuse, lingering close, cancellable lookups held by a test resolver, and built-in service and
 * protocol names.
 */
#include "platform/Sockets.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Resolvers.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPlatform.h"

using namespace platform;

namespace {

// One received message: the wParam, the event and error halves split from the lParam, and the
// message number.
struct Note {
  WPARAM handle;
  WORD event;
  WORD error;
  UINT msg;
};

// A window that records every message it receives.
class Recorder {
 public:
  // Every message is appended, and only after that is onNote called with the stored copy.
  Recorder() : window([this](UINT msg, WPARAM w, LPARAM l) {
    notes.push_back({w, WSAGETSELECTEVENT(l), WSAGETSELECTERROR(l), msg});
    if (onNote) onNote(notes.back());
  }), hwnd(window.Handle()) {}

  // Lists event codes for one socket from WM_USER + 1 only, the message every socket registration
  // here uses, so lookup replies on WM_USER + 2 and + 3 are left out.
  std::vector<WORD> Events(SOCKET s) const {
    std::vector<WORD> out;
    for (const auto& n : notes)
      if (n.handle == s && n.msg == WM_USER + 1) out.push_back(n.event);
    return out;
  }
  // Searches newest first, so the latest matching note wins. The pointer is valid only until notes
  // grows.
  const Note* Last(SOCKET s, WORD event) const {
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (it->handle == s && it->event == event) return &*it;
    return nullptr;
  }

  MessageWindow window;
  // Declared after window, so window is already built when its handle is read.
  const HWND hwnd;
  std::vector<Note> notes;
  std::function<void(const Note&)> onNote;
};

using peers::Settle;
using peers::WaitUntil;

sockaddr_in Loopback(std::uint16_t port) {
  // Port 0 lets bind pick any free port.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

// Reads back the port the system assigned at bind.
std::uint16_t LocalPort(SOCKET s) {
  sockaddr_in a{};
  int len = sizeof a;
  EXPECT_EQ(platform::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  return ntohs(a.sin_port);
}

class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    // Each test starts and ends its own WinSock session, which
    // CallsFailWithNotInitialisedOutsideStartup depends on.
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  }
  void TearDown() override { WSACleanup(); }

  SOCKET Listener() {
    SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    EXPECT_EQ(platform::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The backlog is 5.
    EXPECT_EQ(platform::listen(s, 5), 0);
    return s;
  }

  // A connected pair: client registered with the recorder, server side accepted.
  void Pair(SOCKET& client, SOCKET& server) {
    SOCKET l = Listener();
    // The listener is registered for FD_ACCEPT so that the test knows when a connection is queued.
    WSAAsyncSelect(l, rec.hwnd, WM_USER + 1, FD_ACCEPT);
    client = platform::socket(AF_INET, SOCK_STREAM, 0);
    // The client is registered before connecting, which makes the connect asynchronous.
    ASSERT_EQ(WSAAsyncSelect(client, rec.hwnd, WM_USER + 1, 0x3B), 0);
    sockaddr_in a = Loopback(LocalPort(l));
    // Connect does not block: it fails with WSAEWOULDBLOCK, and the outcome comes later as
    // FD_CONNECT.
    ASSERT_EQ(platform::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Waiting for both FD_ACCEPT and the client's FD_WRITE ensures that accept has a connection to
    // take.
    ASSERT_TRUE(WaitUntil([&] { return rec.Last(l, FD_ACCEPT) && rec.Last(client, FD_WRITE); }));
    server = platform::accept(l, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    // Only the connected pair is left after this.
    platform::closesocket(l);
  }

  Recorder rec;
};

TEST_F(Sockets, RefusedConnectIsReportedThroughConnectEvent) {
  // A bound port with nobody listening refuses connections.
  SOCKET idle = platform::socket(AF_INET, SOCK_STREAM, 0);
  // The port is bound but never listened on, so a connection to it is refused.
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(platform::bind(idle, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
  // A lingering close has nothing to wait for on a connection that never came about.
  linger wait{1, 30};
  // With a 30-second linger set, the close at the end shows that a refused socket still closes at
  // once with 0.
  ASSERT_EQ(platform::setsockopt(s, SOL_SOCKET, SO_LINGER, &wait, sizeof wait), 0);
  ASSERT_EQ(WSAAsyncSelect(s, rec.hwnd, WM_USER + 1, 0x3B), 0);
  sockaddr_in a = Loopback(LocalPort(idle));
  EXPECT_EQ(platform::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "the outcome must come as a notification";
  ASSERT_TRUE(WaitUntil([&] { return !rec.Events(s).empty(); }));
  // Settle lets any notes after the first arrive. Only FD_CONNECT may come, with no FD_WRITE or
  // FD_CLOSE after it.
  Settle();
  EXPECT_EQ(rec.Events(s), std::vector<WORD>{FD_CONNECT});
  EXPECT_EQ(rec.Last(s, FD_CONNECT)->error, WSAECONNREFUSED);
  EXPECT_EQ(platform::closesocket(s), 0) << "error " << WSAGetLastError();
  platform::closesocket(idle);
}

TEST_F(Sockets, ConnectThenWriteThenOneReadPerReadinessThenCloseAfterData) {
  SOCKET client, server;
  Pair(client, server);
  EXPECT_EQ(rec.Events(client), (std::vector<WORD>{FD_CONNECT, FD_WRITE}));
  EXPECT_EQ(rec.Last(client, FD_CONNECT)->error, 0);

  ASSERT_EQ(platform::send(server, "hello", 5, 0), 5);
  // The count of 3 is FD_CONNECT, FD_WRITE and one FD_READ, because the second send adds no notice
  // while data is still unread.
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(client, FD_READ); }));
  ASSERT_EQ(platform::send(server, "more", 4, 0), 4);
  Settle();
  EXPECT_EQ(rec.Events(client).size(), 3u) << "unread data must not bring a second read";

  char buf[16];
  // 9 bytes are waiting and 3 are taken, so the 6 left bring a fresh FD_READ.
  ASSERT_EQ(platform::recv(client, buf, 3, 0), 3);  // part of it: the rest is announced again
  ASSERT_TRUE(WaitUntil([&] { return rec.Events(client).size() == 4; }));
  EXPECT_EQ(rec.Events(client).back(), FD_READ);

  ASSERT_EQ(platform::closesocket(server), 0);
  Settle();
  // The peer's close is not reported while data is still unread.
  EXPECT_EQ(rec.Events(client).size(), 4u) << "close waits until the data is read";
  unsigned long ready = 0;
  ASSERT_EQ(ioctlsocket(client, FIONREAD, &ready), 0);
  // The 9 bytes sent, less the 3 read, leave 6: "lo" from hello plus "more".
  EXPECT_EQ(ready, 6u);
  ASSERT_EQ(platform::recv(client, buf, sizeof buf, 0), 6);
  EXPECT_EQ(std::string(buf, 6), "lomore");
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(client, FD_CLOSE); }));
  // After the data is drained, an orderly close gives FD_CLOSE with error 0, and recv then returns
  // 0.
  EXPECT_EQ(rec.Last(client, FD_CLOSE)->error, 0);
  EXPECT_EQ(platform::recv(client, buf, sizeof buf, 0), 0);
  Settle();
  EXPECT_EQ(rec.Events(client), (std::vector<WORD>{FD_CONNECT, FD_WRITE, FD_READ, FD_READ, FD_CLOSE}));
  platform::closesocket(client);
}

TEST_F(Sockets, EmptyReadProbesTheConnection) {
  SOCKET client, server;
  Pair(client, server);
  char c;
  // A zero-length recv reports the state without taking data: would-block while idle, and 0 when
  // data is waiting or the stream has ended.
  EXPECT_EQ(platform::recv(client, &c, 0, 0), SOCKET_ERROR) << "open and idle";
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(platform::send(server, "x", 1, 0), 1);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(client, FD_READ); }));
  EXPECT_EQ(platform::recv(client, &c, 0, 0), 0) << "data waiting: nothing asked, nothing taken";
  EXPECT_EQ(platform::recv(client, &c, 1, 0), 1);
  platform::closesocket(server);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(client, FD_CLOSE); }));
  EXPECT_EQ(platform::recv(client, &c, 0, 0), 0) << "end of stream";
  platform::closesocket(client);
}

TEST_F(Sockets, ResetByPeerGivesCloseWithItsError) {
  SOCKET client, server;
  Pair(client, server);
  // Linger with a timeout of 0 makes close reset the connection, so the client sees WSAECONNRESET.
  linger hard{1, 0};
  ASSERT_EQ(platform::setsockopt(server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  ASSERT_EQ(platform::closesocket(server), 0);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(client, FD_CLOSE); }));
  EXPECT_EQ(rec.Last(client, FD_CLOSE)->error, WSAECONNRESET);
  platform::closesocket(client);
}

TEST_F(Sockets, WouldBlockSendIsFollowedByWriteOnceThereIsRoom) {
  SOCKET client, server;
  Pair(client, server);
  int small = 4096;
  // The small buffers fill quickly; the results of these calls are not checked.
  platform::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  platform::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Fill both ends until even a settled connection takes nothing more.
  std::vector<char> block(65536, 'x');
  bool tookSome = true;
  // Sending repeats until even a 50 ms pause frees no more room, because data can move on from the
  // send buffer after a pause.
  while (tookSome) {
    tookSome = false;
    while (platform::send(client, block.data(), static_cast<int>(block.size()), 0) > 0) tookSome = true;
    // Sending must stop only because it would block, not on another error.
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    Settle(50);
  }
  // Counts every client event, not only writes.
  const auto writesBefore = rec.Events(client).size();
  Settle(100);
  EXPECT_EQ(rec.Events(client).size(), writesBefore) << "no write event while the buffer is full";
  // Drain the other side, woken by its reads; the client is told it may send again.
  ASSERT_EQ(WSAAsyncSelect(server, rec.hwnd, WM_USER + 1, FD_READ), 0);
  long got = 0;
  std::vector<char> sink(65536);
  ASSERT_TRUE(WaitUntil([&] {
    int r;
    while ((r = platform::recv(server, sink.data(), static_cast<int>(sink.size()), 0)) > 0) got += r;
    return rec.Events(client).size() > writesBefore;
  }));
  // The new event must be FD_WRITE, telling the client it may send again.
  EXPECT_EQ(rec.Events(client).back(), FD_WRITE);
  EXPECT_GT(got, 0);
  platform::closesocket(client);
  platform::closesocket(server);
}

TEST_F(Sockets, MaskZeroSilencesAndClosedHandlesAreNeverReused) {
  SOCKET client, server;
  Pair(client, server);
  // Message 0 with mask 0 stops all notices for the client.
  ASSERT_EQ(WSAAsyncSelect(client, rec.hwnd, 0, 0), 0);
  const auto before = rec.notes.size();
  platform::send(server, "x", 1, 0);
  platform::closesocket(server);
  Settle();
  EXPECT_EQ(rec.notes.size(), before);

  ASSERT_EQ(platform::closesocket(client), 0);
  // A second close, and any other call on the closed handle, fails with WSAENOTSOCK.
  EXPECT_EQ(platform::closesocket(client), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  char c;
  EXPECT_EQ(platform::recv(client, &c, 1, 0), SOCKET_ERROR);
  // A new socket gets a handle different from both closed ones.
  SOCKET again = platform::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(again, client);
  EXPECT_NE(again, server);
  platform::closesocket(again);
}

TEST_F(Sockets, AdoptedConnectionGetsWriteOnRegistration) {
  SOCKET client, server;
  Pair(client, server);
  // The accepted socket is registered late, and since it is already writable, FD_WRITE is posted
  // on registration.
  ASSERT_EQ(WSAAsyncSelect(server, rec.hwnd, WM_USER + 1, 0x33), 0);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(server, FD_WRITE); }));
  platform::closesocket(client);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(server, FD_CLOSE); }));
  platform::closesocket(server);
}

TEST_F(Sockets, LingeringCloseAnswersWouldBlockWhileDataIsUnsent) {
  SOCKET client, server;
  Pair(client, server);
  int small = 4096;
  platform::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::vector<char> block(65536, 'y');
  // Sends until the buffer refuses more, leaving data that cannot yet be sent.
  while (platform::send(client, block.data(), static_cast<int>(block.size()), 0) > 0) {
  }
  linger wait{1, 30};
  ASSERT_EQ(platform::setsockopt(client, SOL_SOCKET, SO_LINGER, &wait, sizeof wait), 0);
  const auto t0 = GetTickCount();
  // A lingering close with unsent data returns WSAEWOULDBLOCK at once instead of waiting out the
  // 30 seconds. The caller retries later.
  EXPECT_EQ(platform::closesocket(client), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_LT(GetTickCount() - t0, 500u) << "closesocket must not block";
  // Drain the other side, woken by its reads, until the close goes through.
  ASSERT_EQ(WSAAsyncSelect(server, rec.hwnd, WM_USER + 1, FD_READ), 0);
  std::vector<char> sink(65536);
  ASSERT_TRUE(WaitUntil([&] {
    while (platform::recv(server, sink.data(), static_cast<int>(sink.size()), 0) > 0) {
    }
    // Close is retried on each poll and returns 0 once the data has gone out.
    return platform::closesocket(client) == 0;
  }));
  platform::closesocket(server);
}

TEST_F(Sockets, CallsFailWithNotInitialisedOutsideStartup) {
  // After cleanup, calls fail with WSANOTINITIALISED. The restart below gives TearDown's
  // WSACleanup a session to end.
  WSACleanup();
  EXPECT_EQ(platform::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  WSAStartup(0x0101, &data);
}

TEST_F(Sockets, DatagramsAreAnnouncedAsReads) {
  SOCKET a = platform::socket(AF_INET, SOCK_DGRAM, 17);
  SOCKET b = platform::socket(AF_INET, SOCK_DGRAM, 17);
  sockaddr_in la = Loopback(0);
  ASSERT_EQ(platform::bind(a, reinterpret_cast<sockaddr*>(&la), sizeof la), 0);
  ASSERT_EQ(WSAAsyncSelect(a, rec.hwnd, WM_USER + 1, FD_READ | FD_WRITE), 0);
  sockaddr_in to = Loopback(LocalPort(a));
  ASSERT_EQ(platform::sendto(b, "dg", 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 2);
  ASSERT_TRUE(WaitUntil([&] { return rec.Last(a, FD_READ); }));
  // FD_WRITE is posted at registration, before the datagram's FD_READ.
  EXPECT_EQ(rec.Events(a).front(), FD_WRITE);
  char buf[8];
  sockaddr_in from{};
  int fromLen = sizeof from;
  // recvfrom also fills in the sender's address.
  EXPECT_EQ(platform::recvfrom(a, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 2);
  EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
  platform::closesocket(a);
  platform::closesocket(b);
}

TEST(SocketErrors, SystemErrorsMapToWinSockNumbers) {
  struct Case {
    int err;
    int wsa;
  } cases[] = {{0, 0},
               {EAGAIN, WSAEWOULDBLOCK},
               {ECONNREFUSED, WSAECONNREFUSED},
               {ECONNRESET, WSAECONNRESET},
               {EPIPE, WSAECONNRESET},
               {ENOTCONN, WSAENOTCONN},
               {EADDRINUSE, WSAEADDRINUSE},
               {ETIMEDOUT, WSAETIMEDOUT},
               {EHOSTUNREACH, WSAEHOSTUNREACH},
               {EINVAL, WSAEINVAL},
               {ENOTSOCK, WSAENOTSOCK}};
  // 0 stays 0, and EPIPE and ECONNRESET both map to WSAECONNRESET.
  for (const auto& c : cases) EXPECT_EQ(ErrnoToWinSock(c.err), c.wsa) << c.err;
  // Resolver error codes map to WinSock host errors.
  EXPECT_EQ(AddrInfoErrorToWinSock(EAI_NONAME), WSAHOST_NOT_FOUND);
  EXPECT_EQ(AddrInfoErrorToWinSock(EAI_AGAIN), WSATRY_AGAIN);
  EXPECT_EQ(AddrInfoErrorToWinSock(EAI_FAIL), WSANO_RECOVERY);
}

// Lookups reuse the socket fixture for the session and the Recorder window.
class Lookups : public Sockets {};

TEST_F(Lookups, LocalhostCompletesThroughTheWindow) {
  HostEnt result;
  // The lookup returns a task handle, and its completion message carries that handle as wParam,
  // which is where Note.handle finds it.
  HANDLE task = WSAAsyncGetHostByName(rec.hwnd, WM_USER + 2, "localhost", &result);
  ASSERT_NE(task, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !rec.notes.empty(); }));
  EXPECT_EQ(rec.notes[0].msg, WM_USER + 2u);
  EXPECT_EQ(rec.notes[0].handle, task);
  EXPECT_EQ(rec.notes[0].error, 0);
  ASSERT_FALSE(result.h_addr_list.empty());
  EXPECT_EQ(result.h_addr_list[0], inet_addr("127.0.0.1"));
}

TEST_F(Lookups, NameThatCannotExistGivesHostNotFound) {
  HostEnt result;
  HANDLE task = WSAAsyncGetHostByName(rec.hwnd, WM_USER + 2, "no-such-host.invalid", &result);
  ASSERT_NE(task, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !rec.notes.empty(); }));
  EXPECT_EQ(rec.notes[0].error, WSAHOST_NOT_FOUND);
  // A blocking lookup of the same name returns null and leaves the same error code.
  EXPECT_EQ(platform::gethostbyname("no-such-host.invalid"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(Lookups, CancelledLookupPostsNothingAndCannotBeCancelledTwice) {
  HostEnt result;
  TestNames().Hold(true);  // else the lookup may finish before the cancel
  HANDLE task = WSAAsyncGetHostByName(rec.hwnd, WM_USER + 2, "localhost", &result);
  // Only the first cancel succeeds, and a second one returns SOCKET_ERROR.
  ASSERT_EQ(WSACancelAsyncRequest(task), 0);
  EXPECT_EQ(WSACancelAsyncRequest(task), SOCKET_ERROR);
  TestNames().Hold(false);
  // After the hold is released, the 300 ms wait shows that nothing was posted and the result was
  // left untouched.
  Settle(300);
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_TRUE(result.h_addr_list.empty());
}

TEST_F(Lookups, HeldLookupsWaitUntilReleased) {
  // Entries in the test host table answer lookups, and the table is cleared at the end so that
  // later tests do not see them.
  TestNames().SetHosts({{"held.test", {"10.0.0.5"}}});
  HostEnt result;
  TestNames().Hold(true);
  HANDLE task = WSAAsyncGetHostByName(rec.hwnd, WM_USER + 2, "held.test", &result);
  ASSERT_NE(task, 0u);
  // While the lookup is held, nothing is posted.
  Settle(100);
  EXPECT_TRUE(rec.notes.empty());
  TestNames().Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !rec.notes.empty(); }));
  EXPECT_EQ(result.h_addr_list, std::vector<std::uint32_t>{inet_addr("10.0.0.5")});
  TestNames().SetHosts({});
}

TEST_F(Lookups, ReverseLookupAndTestHostTable) {
  TestNames().SetHosts({{"multi.test", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}}});
  const HostEnt* h = platform::gethostbyname("multi.test");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addr_list.size(), 3u);
  HostEnt result;
  std::uint32_t addr = inet_addr("10.0.0.2");
  // The address goes in as 4 raw bytes of AF_INET. Any one of a name's test addresses finds that
  // name in reverse.
  HANDLE task = WSAAsyncGetHostByAddr(rec.hwnd, WM_USER + 3, reinterpret_cast<const char*>(&addr), 4, AF_INET,
                                      &result);
  ASSERT_NE(task, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !rec.notes.empty(); }));
  EXPECT_EQ(rec.notes[0].error, 0);
  EXPECT_EQ(result.h_name, "multi.test");
  TestNames().SetHosts({});
}

TEST(Resolvers, ServiceAndProtocolNamesHaveBuiltInFallbacks) {
  const ServEnt* ftp = platform::getservbyname("ftp", "tcp");
  ASSERT_NE(ftp, nullptr);
  // s_port is in network byte order, hence the ntohs.
  EXPECT_EQ(ntohs(ftp->s_port), 21);
  // A null protocol is accepted.
  ASSERT_NE(platform::getservbyname("ftp", nullptr), nullptr);
  EXPECT_EQ(platform::getservbyname("no-such-service", "tcp"), nullptr);
  ASSERT_NE(platform::getprotobyname("tcp"), nullptr);
  EXPECT_EQ(platform::getprotobyname("tcp")->p_proto, 6);
  EXPECT_EQ(platform::getprotobyname("udp")->p_proto, 17);
  EXPECT_EQ(platform::getprotobyname("no-such-proto"), nullptr);
}

}  // namespace
