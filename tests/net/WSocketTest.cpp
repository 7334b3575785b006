// The socket core against real loopback peers: states and their events,
// connecting, listening, accepting, receiving, closing and error reporting.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "platform/Messages.h"
#include "tests/support/TestPlatform.h"

using namespace nettest;
using Lines = std::vector<std::string>;

namespace {

// A loopback port that refuses connections: bound, nobody listening.
struct RefusingPort {
  RefusingPort() {
    handle = platform::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    platform::bind(handle, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    platform::getsockname(handle, reinterpret_cast<sockaddr*>(&a), &len);
    port = std::to_string(ntohs(a.sin_port));
  }
  // Closing the handle frees the port when the test ends.
  ~RefusingPort() { platform::closesocket(handle); }
  platform::SOCKET handle;
  std::string port;
};

}  // namespace

TEST(WSocket, RefusedConnectReportsConnectedThenCloses) {
  // The test runs twice, once with a connected handler that closes the socket. The expected events
  // are the same both times.
  for (const bool handlerCloses : {false, true}) {
    EventLog log;
    TWSocket client;
    RefusingPort refusing;
    log.Attach(client);
    if (handlerCloses) {
      // The logging handler is captured by value and called first, then Close runs inside the
      // event. That Close must not cause a second closed event.
      client.OnSessionConnected = [&client, record = client.OnSessionConnected](QObject* s, std::uint16_t e) {
        record(s, e);
        client.Close();
      };
    }
    client.SetAddr("127.0.0.1");
    client.SetPort(refusing.port);
    client.Connect();
    // The refusal arrives later through the event loop, so Connect itself only opens and starts
    // connecting.
    EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connecting"}));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("closed 0") > 0; }));
    Settle(50);
    // The connected event carries the refusal's error code, and the close after it reports 0.
    EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "connected 10061",
                                "Connected>Closed", "closed 0"}))
        << "handler closes: " << handlerCloses;
    EXPECT_EQ(client.State(), TSocketState::wsClosed);
    EXPECT_EQ(client.SocketHandle(), platform::INVALID_SOCKET);
  }
}

TEST(WSocket, ConnectAcceptDupAndExchangeData) {
  EventLog peerLog;
  LoopbackServer server;
  server.onAccepted = [&](TWSocket& peer) { peerLog.Attach(peer); };
  EventLog log;
  TWSocket client;
  log.Attach(client);
  ConnectPair(client, server);
  TWSocket& peer = *server.peers.at(0);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("sent 0") == 1 && peerLog.Count("sent 0") == 1; }));
  // Established connections announce that they can send before anything was sent.
  EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "connected 0", "sent 0"}));
  EXPECT_EQ(peerLog.lines, (Lines{"Closed>Connected", "sent 0"})) << "an adopted connection is not 'connected'";

  EXPECT_EQ(client.GetPeerName(), "127.0.0.1");
  // What the peer sees as the remote port must be the port the client reports as its local port.
  sockaddr_in peerSide{};
  int len = sizeof peerSide;
  ASSERT_EQ(peer.GetPeerSockAddr(peerSide, len), 0);
  EXPECT_EQ(client.GetLocalPort(), std::to_string(ntohs(peerSide.sin_port)));
  // RemoteIPv4 is compared in network order, as inet_addr returns it.
  EXPECT_EQ(server.listener.RemoteIPv4(), ::inet_addr("127.0.0.1")) << "Accept stores the peer's address";
  EXPECT_EQ(server.listener.State(), TSocketState::wsListening);

  std::string atClient, atPeer;
  client.OnDataAvailable = Collect(client, atClient);
  peer.OnDataAvailable = Collect(peer, atPeer);
  client.SendString("hello server");
  // 3000 bytes is more than one read, so the client's handler has to collect several reads.
  peer.SendString(std::string(3000, 'p'));
  ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 12 && atClient.size() == 3000; }));
  EXPECT_EQ(atPeer, "hello server");
  // All 3000 bytes were read by the owner and none remain pending.
  EXPECT_EQ(client.ReadCount(), 3000);
  EXPECT_EQ(client.RcvdCount(), 0);
}

TEST(WSocket, SeveralEventBitsAreHandledInTheirFixedOrder) {
  EventLog log;
  LoopbackServer server;
  TestSocket client;
  ConnectPair(client, server);
  Settle(50);  // the connection's own write event
  log.Attach(client);
  // Each data event reads at most 16 bytes, so the handler does not empty the socket.
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    log.lines.push_back("data");
    char buf[16];
    client.Receive(buf, sizeof buf);
  };
  using namespace platform;
  // A single notification carries all five event bits. The expected log shows the fixed order:
  // connect, read, write, then "available", then the close, which first gives the data handler one
  // more pass.
  PostMessageA(client.Window(), WM_SOCKET_NOTIFY, client.SocketHandle(),
               FD_CLOSE | FD_ACCEPT | FD_WRITE | FD_READ | FD_CONNECT);
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed; }));
  EXPECT_EQ(log.lines, (Lines{"Connected>Connected", "connected 0", "data", "sent 0", "available 0", "data",
                              "closed 0", "Connected>Closed"}));
}

TEST(WSocket, PeerCloseDeliversTheRestThenClosesOnceAndKeepsTexts) {
  LoopbackServer server;
  EventLog log;
  TWSocket client;
  log.Attach(client);
  ConnectPair(client, server);
  std::string got;
  std::vector<std::string> order;
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    char buf[4];  // small reads: the handler is called again while bytes remain
    const int n = client.Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    order.push_back("data");
  };
  // The logging handler is wrapped so that order records where the close falls relative to the
  // reads.
  client.OnSessionClosed = [&order, record = client.OnSessionClosed](QObject* s, std::uint16_t e) {
    order.push_back("closed");
    record(s, e);
  };
  server.peers.at(0)->SendString("last words");
  server.peers.at(0)->Close();
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed; }));
  Settle(50);
  EXPECT_EQ(got, "last words");
  // The close is reported only after the last read.
  EXPECT_EQ(order.back(), "closed");
  EXPECT_EQ(log.Count("closed 0"), 1);

  // The texts survive the close, but no longer count as set.
  client.OnError = nullptr;
  EXPECT_EQ(client.Port(), server.Port());
  EXPECT_EQ(client.Addr(), "127.0.0.1");
  // Port and Addr keep their texts, but Connect still reports them as missing until each is set
  // again, even to the same text.
  EXPECT_EQ(ErrorOf([&] { client.Connect(); }), "Connect: No Port Specified");
  client.SetPort(client.Port());
  EXPECT_EQ(ErrorOf([&] { client.Connect(); }), "Connect: No IP Address Specified");
  client.SetAddr(client.Addr());
  client.Connect();
  EXPECT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsConnected; }));
}

TEST(WSocket, HandlerThatClosesAtThePeersCloseIsToldOnce) {
  LoopbackServer server;
  EventLog log;
  TWSocket client;
  log.Attach(client);
  ConnectPair(client, server);
  // The pattern of a protocol client: a read of nothing means the peer is gone.
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    char buf[16];
    // A read of zero after "bye" means the peer has closed, and the handler closes in response.
    if (client.Receive(buf, sizeof buf) == 0) client.Close();
  };
  server.peers.at(0)->SendString("bye");
  server.peers.at(0)->Close();
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed; }));
  Settle(100);
  // The handler's Close and the close notification together still give one closed event and one
  // state change.
  EXPECT_EQ(log.Count("closed 0"), 1);
  EXPECT_EQ(log.Count("Connected>Closed"), 1);
}

TEST(WSocket, PeerThatNeverStopsSendingLeavesOtherEventsTheirTurn) {
  // A peer on a thread of its own sends far faster than the handler reads, so
  // the socket never runs dry while it sends.
  const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A raw listener on a port of the system's choice, served by plain system calls instead of a
  // TWSocket.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(listenFd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(::listen(listenFd, 1), 0);
  ASSERT_EQ(::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  TWSocket client;
  client.SetAddr("127.0.0.1");
  client.SetPort(std::to_string(ntohs(a.sin_port)));
  client.Connect();
  // accept picks up the connection that Connect started, so the test holds the peer's raw handle.
  const int peerFd = ::accept(listenFd, nullptr, nullptr);
  ASSERT_GE(peerFd, 0);
  ::close(listenFd);

  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsConnected; }));
  // Pausing keeps the client from reading while the sender fills the system's buffers.
  client.Pause();  // reading starts once the system's buffers are full

  // 32u << 20 is 33,554,432 bytes.
  constexpr std::size_t kCap = 32u << 20;  // far beyond what the system buffers
  std::atomic<bool> full{false}, stop{false}, reachedCap{false};
  std::thread sender([&] {
    const std::string block(65536, 's');
    std::size_t sent = 0;
    while (!stop && sent < kCap) {
      // Sends do not block until the first EAGAIN shows that the buffers are full. After that they
      // block, so the thread refills the socket as fast as the client drains it.
      const ssize_t n = ::send(peerFd, block.data(), block.size(), MSG_NOSIGNAL | (full ? 0 : MSG_DONTWAIT));
      if (n < 0 && errno == EAGAIN) {
        full = true;
        continue;
      }
      // An error or a zero-length send ends the thread. That happens after the shutdown below.
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    // reachedCap is set only when the loop ended because the cap was reached, not because stop was
    // set.
    reachedCap = sent >= kCap;
  });
  ASSERT_TRUE(WaitUntil([&] { return full.load(); }));
  bool posted = false;
  // The first read posts a queued call that sets stop. It runs only if the event loop still
  // reaches queued work between read events; if reads starve it, the sender reaches kCap first.
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    char buf[16];
    client.Receive(buf, sizeof buf);
    if (posted) return;
    posted = true;
    QMetaObject::invokeMethod(qApp, [&] { stop = true; }, Qt::QueuedConnection);
  };
  client.Resume();
  const bool stopped = WaitUntil([&] { return stop.load(); }, 30000);
  ::shutdown(peerFd, SHUT_RDWR);
  sender.join();
  ::close(peerFd);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(reachedCap) << "the posted event waited until the peer had sent everything";
}

TEST(WSocket, PropertiesCannotChangeUnlessClosed) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  const std::string port = client.Port();
  // Setting Port to its current text or Proto to its current value is allowed while connected.
  client.SetPort(port);  // the same text: nothing happens
  client.SetProto("tcp");
  EXPECT_EQ(ErrorOf([&] { client.SetPort("21"); }), "Cannot change Port if not closed");
  EXPECT_EQ(ErrorOf([&] { client.SetAddr("127.0.0.2"); }), "Cannot change Addr if not closed");
  EXPECT_EQ(ErrorOf([&] { client.SetProto("udp"); }), "Cannot change Proto if not closed");
  EXPECT_EQ(ErrorOf([&] { client.SetPort(" " + port); }), "Cannot change Port if not closed")
      << "the untrimmed text is compared";
  // 7 is not an accepted send flags value, and it is refused even while connected.
  EXPECT_EQ(ErrorOf([&] { client.SetSendFlags(static_cast<TSocketSendFlags>(7)); }), "Invalid SendFlags");
  int errors = 0;
  // With OnError set, the refusal calls the handler instead of raising, and Port keeps its old
  // value.
  client.OnError = [&](QObject*) { ++errors; };
  client.SetPort("21");
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(client.Port(), port);
  // Connecting a socket that is already connected is also reported through OnError, so ErrorOf
  // sees no exception.
  EXPECT_EQ(ErrorOf([&] { client.Connect(); }), "") << "reported through OnError";
  EXPECT_EQ(errors, 2) << "Connect: Socket already in use";
}

TEST(WSocket, OnErrorTakesThePlaceOfTheException) {
  EventLog log;
  TWSocket socket;
  log.Attach(socket);
  socket.SetAddr("127.0.0.1");
  socket.Connect();  // no port
  // The missing port is reported before any state change, so the log holds only the error.
  EXPECT_EQ(log.lines, Lines{"error"});
  EXPECT_EQ(socket.State(), TSocketState::wsClosed);
}

TEST(WSocket, PortTexts) {
  TWSocket keepsLibraryStarted;
  struct Case {
    const char* port;
    int recordPort;
  } cases[] = {{"21abc", 21}, {"70000", 4464}};
  for (const auto& c : cases) {
    TestSocket socket;
    socket.SetAddr("127.0.0.1");
    socket.SetPort(c.port);
    socket.Connect();
    EXPECT_EQ(socket.State(), TSocketState::wsConnecting) << c.port;
    EXPECT_EQ(socket.RecordPort(), c.recordPort) << c.port;
    // Abort ends each attempt before the next case.
    socket.Abort();
  }
  EventLog log;
  TWSocket socket;
  socket.OnChangeState = [&](QObject*, TSocketState, TSocketState) { log.lines.push_back("state"); };
  socket.SetAddr("127.0.0.1");
  // A 32-digit port is refused while resolving, before any socket is made, so there are no state
  // events and no handle.
  socket.SetPort(std::string(32, '2'));
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "connect: WSocketResolvePort: Invalid Port.");
  EXPECT_TRUE(log.lines.empty()) << "no platform socket was made";
  EXPECT_EQ(socket.SocketHandle(), platform::INVALID_SOCKET);
  socket.SetPort("21");
  socket.SetProto("bogus");
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "connect: WSocketResolveProto: Cannot convert protocol 'bogus'");
  socket.SetProto("");
  // An empty Proto is reported as missing rather than as text that cannot be converted.
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "Connect: No Protocol Specified");
}

TEST(WSocket, DatagramBroadcastConnectCompletesInsideConnect) {
  EventLog log;
  TWSocket socket;
  log.Attach(socket);
  socket.SetProto("udp");
  socket.SetAddr("255.255.255.255");
  socket.SetPort("9");
  socket.Connect();  // nothing is sent
  // A datagram connect completes inside Connect, with no connecting state between opened and
  // connected.
  EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connected", "connected 0"}));
  int broadcast = 0, len = sizeof broadcast;
  // Because the address is the broadcast address, the socket has SO_BROADCAST enabled.
  ASSERT_EQ(platform::getsockopt(socket.SocketHandle(), SOL_SOCKET, SO_BROADCAST, &broadcast, &len), 0);
  EXPECT_EQ(broadcast, 1);
  EXPECT_NE(socket.GetLocalPort(), "0") << "bound to a port of the platform's choice";
  socket.Close();
  EXPECT_EQ(socket.State(), TSocketState::wsClosed);
}

TEST(WSocket, DatagramListenReceivesWhatAConnectedDatagramSocketSends) {
  EventLog log;
  TWSocket receiver;
  log.Attach(receiver);
  receiver.SetProto("udp");
  receiver.SetAddr("127.0.0.1");
  // Port 0 lets the platform pick the port; the sender reads it back with GetLocalPort.
  receiver.SetPort("0");
  receiver.Listen();
  EXPECT_EQ(log.lines, (Lines{"Closed>Bound", "Bound>Listening", "Listening>Connected", "connected 0"}));
  std::vector<int> sizes;
  std::string from;
  receiver.OnDataAvailable = [&](QObject*, std::uint16_t) {
    char buf[2048];
    sockaddr_in sender{};
    int len = sizeof sender;
    const int n = receiver.ReceiveFrom(buf, sizeof buf, sender, len);
    if (n >= 0) sizes.push_back(n);
    from = ::inet_ntoa(sender.sin_addr);
  };
  TWSocket sender;
  // "17" is the IP protocol number for UDP, accepted as protocol text.
  sender.SetProto("17");
  sender.SetAddr("127.0.0.1");
  sender.SetPort(receiver.GetLocalPort());
  sender.Connect();
  ASSERT_EQ(sender.State(), TSocketState::wsConnected);
  // A send longer than a chunk goes out as datagrams cut at the chunk boundaries.
  EXPECT_EQ(sender.Send(std::string(2000, 'd').data(), 2000), 2000);
  ASSERT_TRUE(WaitUntil([&] { return sizes.size() == 2; }));
  // 2000 octets arrive as two datagrams: 1514 + 486.
  EXPECT_EQ(sizes, (std::vector<int>{1514, 486}));
  EXPECT_EQ(from, "127.0.0.1");
  EXPECT_EQ(receiver.ReadCount(), 2000);
}

TEST(WSocket, OperationsThatNeedAConnection) {
  TWSocket socket;
  // On a socket that was never connected, each operation raises an error carrying its error number
  // and text. GetPeerName and GetLocalPort return the text "error" instead.
  EXPECT_EQ(ErrorOf([&] { socket.Accept(); }), "Error 10022 in function not a listening socket\r\nInvalid argument");
  EXPECT_EQ(ErrorOf([&] { socket.SendString("x"); }), "Error 10057 in function Send\r\nSocket is not connected");
  EXPECT_EQ(ErrorOf([&] { socket.ApplyLinger(); }), "Cannot set linger option at this time");
  EXPECT_EQ(socket.GetPeerName(), "error");
  EXPECT_EQ(socket.GetLocalPort(), "error");
  sockaddr_in peer{};
  int len = sizeof peer;
  EXPECT_EQ(socket.GetPeerSockAddr(peer, len), -1);
  // Shutdown and Close on a closed socket are harmless.
  socket.Shutdown(platform::SD_BOTH);
  socket.Close();
  EXPECT_EQ(socket.State(), TSocketState::wsClosed);
  EventLog log;
  // The log attached here sets an error handler, so the same operations now return their failure
  // values and leave the code in LastError.
  log.Attach(socket);
  EXPECT_EQ(socket.Accept(), platform::INVALID_SOCKET);
  EXPECT_EQ(socket.LastError(), 10022);
  EXPECT_EQ(socket.SendString("x"), -1);
  EXPECT_EQ(socket.LastError(), 10057);
  // Accept only reports its error. The send's not-connected error first goes through a
  // Closed>Closed state change and then reports the error.
  EXPECT_EQ(log.lines, (Lines{"error", "Closed>Closed", "error"})) << "not connected ends the connection";
}

TEST(WSocket, ListenBindFailureReleasesItsSocket) {
  LoopbackServer busy;
  TWSocket socket;
  socket.SetAddr("127.0.0.1");
  socket.SetPort(busy.Port());
  // An unchanged descriptor count shows that the socket created for the failed bind was released.
  const int before = OpenDescriptors();
  EXPECT_EQ(ErrorOf([&] { socket.Listen(); }), "Error 10048 in function Bind\r\nAddress already in use");
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(socket.SocketHandle(), platform::INVALID_SOCKET);
  // An empty error handler swallows the failure; LastError still holds the code.
  socket.OnError = [](QObject*) {};
  socket.Listen();
  EXPECT_EQ(socket.LastError(), 10048);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(socket.State(), TSocketState::wsClosed);
  // With an empty port, Listen fails before binding, with its own message.
  socket.SetPort("");
  EXPECT_EQ(ErrorOf([&] {
              socket.OnError = nullptr;
              socket.Listen();
            }),
            "Error 10022 in function listen: port not assigned\r\nInvalid argument");
}

TEST(WSocket, WithoutAHandlerReceivedDataIsDiscarded) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  // With no data handler, the 5000 bytes are read and dropped: neither count grows.
  server.peers.at(0)->SendString(std::string(5000, 'x'));
  Settle(200);
  EXPECT_EQ(client.RcvdCount(), 0);
  EXPECT_EQ(client.ReadCount(), 0);
  // The connection goes on: later data reaches a handler.
  std::string got;
  client.OnDataAvailable = Collect(client, got);
  server.peers.at(0)->SendString("after");
  ASSERT_TRUE(WaitUntil([&] { return got == "after"; }));
}

TEST(WSocket, ExceptionInTheDataHandlerEndsThePassSilently) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  int reachedApplication = 0;
  // The application-wide exception handler is replaced to detect any exception that reaches it;
  // the previous one is restored at the end.
  auto old = platform::SetApplicationExceptionHandler([&](const std::exception&) { ++reachedApplication; });
  std::string got;
  int calls = 0;
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    ++calls;
    char c;
    if (client.Receive(&c, 1) == 1) got += c;
    // Only the first call throws, after reading "a". The exception ends that pass without reaching
    // the application, and "b" and "c" come in later calls, hence at least three calls.
    if (calls == 1) throw std::runtime_error("handler fault");
  };
  server.peers.at(0)->SendString("abc");
  ASSERT_TRUE(WaitUntil([&] { return got == "abc"; }));
  EXPECT_EQ(reachedApplication, 0);
  EXPECT_GE(calls, 3);
  platform::SetApplicationExceptionHandler(old);
}

TEST(WSocket, HandlerThatReadsNothingIsNotCalledForever) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  int calls = 0;
  // This handler reads nothing, so the data stays pending.
  client.OnDataAvailable = [&](QObject*, std::uint16_t) { ++calls; };
  server.peers.at(0)->SendString("ignored");
  ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));
  Settle(200);
  // The handler is called once and not again for the same unread bytes, and all 7 bytes of
  // "ignored" remain pending.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client.RcvdCount(), 7);
}

TEST(WSocket, ResetByPeerClosesWithItsError) {
  LoopbackServer server;
  EventLog log;
  TWSocket client;
  log.Attach(client);
  // The server side of the connection is reset instead of closed cleanly.
  ResetConnection(ConnectRaw(client, server));
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed; }));
  Settle(50);
  // The last two events are the closed event, carrying the reset's error code, and then the state
  // change.
  EXPECT_EQ(Lines(log.lines.end() - 2, log.lines.end()), (Lines{"closed 10054", "Connected>Closed"}));
  EXPECT_EQ(log.Count("closed 10054"), 1);
}

TEST(WSocket, DestroyingAConnectedSocketClosesWithoutClosureEvent) {
  LoopbackServer server;
  auto client = std::make_unique<TWSocket>();
  ConnectPair(*client, server);
  int closedEvents = 0;
  client->OnSessionClosed = [&](QObject*, std::uint16_t) { ++closedEvents; };
  // Destroying the socket closes the connection without calling OnSessionClosed, but the peer
  // still sees the close.
  client.reset();
  EXPECT_EQ(closedEvents, 0);
  TWSocket& peer = *server.peers.at(0);
  ASSERT_TRUE(WaitUntil([&] { return peer.State() == TSocketState::wsClosed; }));
}

TEST(WSocket, PauseHoldsEventsUntilResume) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  std::string got;
  client.OnDataAvailable = Collect(client, got);
  // Pause and Resume return 0 on success.
  EXPECT_EQ(client.Pause(), 0);
  server.peers.at(0)->SendString("held");
  Settle(200);
  // While paused, no data event is delivered, however long the test waits.
  EXPECT_EQ(got, "");
  EXPECT_EQ(client.Resume(), 0);
  ASSERT_TRUE(WaitUntil([&] { return got == "held"; }));
}

TEST(WSocket, WaitUntilClosedServesEventsUntilThePeerCloses) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  std::string got;
  client.OnDataAvailable = Collect(client, got);
  TWSocket& peer = *server.peers.at(0);
  // The peer sends and closes 100 ms later. WaitUntilClosed has to keep the event loop running
  // until then.
  QTimer::singleShot(100, [&] {
    peer.SendString("bye");
    peer.Close();
  });
  const auto start = platform::GetTickCount();
  client.WaitUntilClosed();
  // 90 ms instead of 100 allows for slack in the timer and the tick counter.
  EXPECT_GE(platform::GetTickCount() - start, 90u) << "waited for the peer";
  // The probe may see the end before the close event is handled.
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed; }));
  EXPECT_EQ(got, "bye");
}

TEST(WSocket, LingeringCloseServesEventsUntilTheDataIsGone) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  TWSocket& peer = *server.peers.at(0);
  ShrinkBuffers(client, &peer);
  std::string got;
  peer.OnDataAvailable = Collect(peer, got);
  // The peer is paused, so what the client sends stays in the system's buffers.
  peer.Pause();
  // Fill the system's buffers until it takes no more; nothing stays queued in the socket.
  const std::string block(65536, 'L');
  Settle(50);
  // Sending directly on the handle bypasses the socket's own queue. The loop stops at the first
  // failure, which must be would-block.
  while (platform::send(client.SocketHandle(), block.data(), static_cast<int>(block.size()), 0) > 0) {
  }
  ASSERT_EQ(platform::WSAGetLastError(), platform::WSAEWOULDBLOCK);
  client.SetLingerOnOff(TSocketLingerOnOff::wsLingerOn);
  client.SetLingerTimeout(30);
  // With linger on and a 30-second timeout, Close waits for the buffered data to be delivered.
  client.ApplyLinger();
  bool resumed = false;
  // This timer can fire only if Close serves events while it waits. Without it, the peer would
  // stay paused for the whole linger timeout.
  QTimer::singleShot(100, [&] {
    resumed = true;
    peer.Resume();
  });
  client.Close();  // waits until the system has delivered what it holds
  EXPECT_TRUE(resumed) << "events ran while Close waited";
  EXPECT_EQ(client.State(), TSocketState::wsClosed);
  ASSERT_TRUE(WaitUntil([&] { return peer.State() == TSocketState::wsClosed; }));
  EXPECT_GT(got.size(), 0u);
}

TEST(WSocket, AbortCancelsTheLookupAndClosesOnce) {
  LoopbackServer server;
  EventLog log;
  TWSocket client;
  log.Attach(client);
  ConnectPair(client, server);
  // Holding lookups keeps the name request pending, so Abort finds it still running.
  TestNames().Hold(true);
  client.DnsLookup("pending.invalid");
  log.lines.clear();
  client.Abort();
  TestNames().Hold(false);
  // Abort ends the pending lookup with code 10004, then closes, with the close reporting 0.
  EXPECT_EQ(log.lines, (Lines{"dns 10004", "Connected>Closed", "closed 0"}));
  // A second Abort and a Close on the closed socket add no events.
  client.Abort();
  client.Close();
  EXPECT_EQ(log.lines.size(), 3u) << "closing a closed socket does nothing";
}

TEST(WSocket, DupReplacesTheConnectionWithoutClosureEvent) {
  EventLog log;
  LoopbackServer server;
  TestSocket client;
  TWSocket other;
  ConnectPair(client, server);
  // The raw handle of a second accepted connection, which Dup can take over.
  const platform::SOCKET accepted = ConnectRaw(other, server);
  log.Attach(client);
  EXPECT_EQ(ErrorOf([&] {
              client.OnError = nullptr;
              // Dup refuses handle 0 with an invalid-argument error.
              client.Dup(0);
            }),
            "Error 10022 in function Dup\r\nInvalid argument");
  const platform::SOCKET first = client.SocketHandle();
  // Dup closes the old connection with no closed event: the log shows only the two state changes.
  client.Dup(accepted);  // the first connection ends silently
  EXPECT_EQ(log.lines, (Lines{"Connected>Closed", "Closed>Connected"}));
  // A notification for the handle it no longer holds is stale.
  platform::PostMessageA(client.Window(), WM_SOCKET_NOTIFY, first, platform::FD_CLOSE);
  Settle(50);
  EXPECT_EQ(client.State(), TSocketState::wsConnected);
  std::string got;
  client.OnDataAvailable = Collect(client, got);
  other.SendString("via dup");
  ASSERT_TRUE(WaitUntil([&] { return got == "via dup"; }));
  // Once its client handle is closed, the first connection's server side closes too.
  ASSERT_TRUE(WaitUntil([&] { return server.peers.at(0)->State() == TSocketState::wsClosed; }));
}

