// The send chain: chunks, partial sends, OnDataSent, Flush and send errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSockbuf.h"
#include "net/WSocket.h"
#include "platform/Messages.h"
#include "platform/Sockets.h"

using namespace nettest;

namespace {

// Records what each transmission offered; can make the platform take less.
class Probe : public TWSocket {
 public:
  using TWSocket::TWSocket;
  // The length asked for by each TransmitChunk call, recorded before any cut.
  std::vector<int> offered;
  int accept = 0;  // at most this many bytes per transmission; 0: no limit

 protected:
  // The full length is recorded, but the base gets at most accept bytes, so the platform appears
  // to take only part of a chunk.
  int TransmitChunk(const char* Data, int Len) override {
    offered.push_back(Len);
    return TWSocket::TransmitChunk(Data, accept > 0 ? std::min(Len, accept) : Len);
  }
};

// Bytes repeat with period 23, which does not divide the 1514-byte chunk size, so a lost, repeated
// or shifted chunk changes the content.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

}  // namespace

// A size of 0 means the default block of 1514. Append stores only what fits. Consume is capped at
// the unread count. Space freed at the front is reused only after every byte has been consumed.
TEST(TBuffer, AppendPeekConsume) {
  TBuffer chunk(0);
  EXPECT_EQ(chunk.Size(), 1514);
  TBuffer small(10);
  EXPECT_EQ(small.Append("0123456", 7), 7);
  EXPECT_EQ(small.Append("789abc", 6), 3) << "only what fits";
  EXPECT_EQ(small.Append("x", 1), 0) << "full";
  auto unread = [&small] {
    int len = 0;
    const char* data = small.Peek(len);
    return std::string(data, static_cast<std::size_t>(len));
  };
  EXPECT_EQ(unread(), "0123456789");
  EXPECT_EQ(small.Consume(4), 4);
  EXPECT_EQ(unread(), "456789");
  EXPECT_EQ(small.Append("x", 1), 0) << "space in front is not reused while bytes are unread";
  EXPECT_EQ(small.Consume(100), 6);
  EXPECT_EQ(unread(), "");
  EXPECT_EQ(small.Consume(1), 0);
  EXPECT_EQ(small.Append("abcdefghij", 10), 10) << "emptied, the whole block is free again";
}

// The first write event of a new connection logs "sent 0". Waiting for it first makes the later
// count start at 1.
TEST(WSocketSend, FourThousandBytesGoOutInThreeChunksAndOneLaterDataSent) {
  LoopbackServer server;
  EventLog log;
  Probe client;
  log.Attach(client);
  ConnectPair(client, server);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("sent 0") == 1; }));  // the connection's first write event
  std::string got;
  server.peers.at(0)->OnDataAvailable = Collect(*server.peers.at(0), got);
  const std::string data = Pattern(4000);
  EXPECT_EQ(client.Send(data.data(), 4000), 4000);
  // 4000 bytes are split as 1514 + 1514 + 972.
  EXPECT_EQ(client.offered, (std::vector<int>{1514, 1514, 972}));
  EXPECT_EQ(log.Count("sent 0"), 1) << "OnDataSent never fires inside Send";
  // The second "sent 0" comes from a later write event, once the queue is empty.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("sent 0") == 2 && got.size() == 4000; }));
  Settle(50);
  EXPECT_EQ(log.Count("sent 0"), 2);
  EXPECT_EQ(got, data);
  // A zero length returns 0 and calls TransmitChunk no more.
  EXPECT_EQ(client.Send(data.data(), 0), 0);
  EXPECT_EQ(client.offered.size(), 3u) << "nothing to send";
}

// The second constructor argument sets the chunk size to 65536. The first transmission offers that
// whole size at once.
TEST(WSocketSend, AChainMadeWithALargerChunkOffersASendOfThatSizeWhole) {
  LoopbackServer server;
  EventLog log;
  Probe client(nullptr, 65536);
  log.Attach(client);
  ConnectPair(client, server);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("sent 0") == 1; }));
  std::string got;
  server.peers.at(0)->OnDataAvailable = Collect(*server.peers.at(0), got);
  const std::string data = Pattern(100000);
  EXPECT_EQ(client.Send(data.data(), 100000), 100000);
  ASSERT_FALSE(client.offered.empty());
  EXPECT_EQ(client.offered.front(), 65536);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("sent 0") == 2 && got.size() == 100000; }));
  EXPECT_EQ(got, data);
}

// The platform takes only 1000 of the 1514 bytes. The other 514 stay queued with no OnDataSent
// until Flush, with the limit removed, offers them.
TEST(WSocketSend, PartOfAChunkWaitsUntilFlush) {
  LoopbackServer server;
  Probe client;
  ConnectPair(client, server);
  std::string got;
  server.peers.at(0)->OnDataAvailable = Collect(*server.peers.at(0), got);
  int sent = 0;
  // The connection's first write event is handled before the counter is attached, so it is not
  // counted.
  Settle(50);
  client.OnDataSent = [&](QObject*, std::uint16_t) { ++sent; };
  client.accept = 1000;
  const std::string data = Pattern(1514);
  client.Send(data.data(), 1514);
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 1000; }));
  Settle(100);
  EXPECT_EQ(got.size(), 1000u);
  EXPECT_EQ(sent, 0) << "514 bytes are still queued";
  client.accept = 0;
  client.Flush();
  EXPECT_EQ(client.offered, (std::vector<int>{1514, 514}));
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 1514; }));
  EXPECT_EQ(got, data);
}

// A connected client whose peer reads nothing until it resumes; the system holds little.
class HeldBackPeer : public ::testing::Test {
 protected:
  // A small send buffer and a paused peer keep the system from taking 1 MiB at once, so most of it
  // stays queued in the client.
  void SetUp() override {
    ConnectPair(client, server);
    ShrinkBuffers(client);
    peer().OnDataAvailable = Collect(peer(), got);
    peer().Pause();
  }
  TWSocket& peer() { return *server.peers.at(0); }

  LoopbackServer server;
  TWSocket client;
  std::string got;
};

TEST_F(HeldBackPeer, QueuedBytesFollowWhenThePeerReadsAgain) {
  int sent = 0;
  Settle(50);
  client.OnDataSent = [&](QObject*, std::uint16_t) { ++sent; };
  const std::string data = Pattern(1 << 20);
  // Send reports the whole length as accepted even though most of it is only queued.
  EXPECT_EQ(client.Send(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  Settle(200);
  EXPECT_EQ(sent, 0) << "the platform took only part of it";
  peer().Resume();
  ASSERT_TRUE(WaitUntil([&] { return got.size() == data.size() && sent > 0; }));
  EXPECT_TRUE(got == data);
}

// TrafficTick returns when bytes last moved. A look while the peer takes nothing must not date a
// movement. The look 300 ms after the drain must give a time between resuming and draining, within
// 20 clock steps.
TEST_F(HeldBackPeer, BytesThePeerTookAreDatedByItsAcknowledgementNotByTheLook) {
  const auto unsent = [&] {
    unsigned long n = 0;
    // FIONWRITE gives the bytes the system still holds for sending.
    EXPECT_EQ(platform::ioctlsocket(client.SocketHandle(), platform::FIONWRITE, &n), 0);
    return n;
  };
  const std::string data = Pattern(1 << 20);
  client.Send(data.data(), static_cast<int>(data.size()));
  ASSERT_TRUE(WaitUntil([&] { return unsent() > 0; }));
  client.TrafficTick();  // a look while the peer takes nothing
  const std::uint32_t resumed = platform::GetTickCount();
  peer().Resume();
  ASSERT_TRUE(WaitUntil([&] { return got.size() == data.size() && unsent() == 0; }));
  const std::uint32_t drained = platform::GetTickCount();
  Settle(300);
  // The next look comes well after the last byte moved, and must not date it then.
  const std::uint32_t moved = client.TrafficTick();
  constexpr std::int32_t kClockSteps = 20;  // the system's acknowledgement times count in scheduler ticks
  // Differences are cast to signed 32-bit values, so the check holds when the tick counter wraps.
  EXPECT_GE(static_cast<std::int32_t>(moved - resumed), -kClockSteps);
  EXPECT_LE(static_cast<std::int32_t>(moved - drained), kClockSteps);
}

// The client is paused so it does not handle the reset as a close event, and the send meets the
// reset instead.
TEST(WSocketSend, ResetWhileSendingClosesOnceWithItsError) {
  LoopbackServer server;
  EventLog log;
  TWSocket client;
  log.Attach(client);
  const platform::SOCKET peer = ConnectRaw(client, server);
  client.Pause();  // the reset must be met by the send, not by a close event
  ResetConnection(peer);
  Settle(50);
  log.lines.clear();
  client.SendString("into the void");
  // The state change and the closure are both logged inside SendString.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected>Closed", "closed 10054"}));
  Settle(100);
  // Later events must not report the closure again.
  EXPECT_EQ(log.Count("closed 10054"), 1);
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(client.State(), TSocketState::wsClosed);
}

TEST(WSocketSend, FlushReturnsWhenNothingIsQueued) {
  LoopbackServer server;
  TWSocket client;
  ConnectPair(client, server);
  // On a fresh connection, an empty send returns 0 and Flush returns with nothing queued.
  // OnDataSent still fires later.
  EXPECT_EQ(client.Send(nullptr, 0), 0);  // a fresh connection has no chunk yet
  client.Flush();
  int sent = 0;
  client.OnDataSent = [&](QObject*, std::uint16_t) { ++sent; };
  ASSERT_TRUE(WaitUntil([&] { return sent > 0; }));
}

// Sending before the connection is established returns -1 and LastError is 10057. The socket goes
// to Closed, raises an error event and gives up its handle.
TEST(WSocketSend, SendWhileConnectingReportsNotConnectedAndEndsTheAttempt) {
  EventLog log;
  TWSocket client;
  LoopbackServer server;
  log.Attach(client);
  client.SetAddr("127.0.0.1");
  client.SetPort(server.Port());
  client.Connect();
  log.lines.clear();
  EXPECT_EQ(client.SendString("early"), -1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Connecting>Closed", "error"}));
  EXPECT_EQ(client.LastError(), 10057);
  EXPECT_EQ(client.SocketHandle(), platform::INVALID_SOCKET);
}
