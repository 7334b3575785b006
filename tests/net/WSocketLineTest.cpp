// Line mode against a loopback peer: one event per line, line ends split
// across reads, small readers, switching modes, the last line at closure;
// and the wait for a flag.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "platform/Messages.h"

using namespace nettest;
using Lines = std::vector<std::string>;

namespace {

// A client in line mode connected to a loopback peer. Its handler reads with
// Receive(chunk) and records each read, then runs afterRead (with the number
// of the call).
class LineClient : public ::testing::Test {
 protected:
  void SetUp() override {
    client.SetLineMode(true);
    client.OnDataAvailable = [this](QObject*, std::uint16_t) {
      ++calls;
      if (skipRead && skipRead(calls)) return;
      char buf[100];
      const int n = client.Receive(buf, chunk);
      if (n > 0) {
        reads.emplace_back(buf, static_cast<std::size_t>(n));
        events.push_back("read " + reads.back());
      }
      if (afterRead) afterRead(calls);
    };
    client.OnSessionClosed = [this](QObject*, std::uint16_t error) {
      events.push_back("closed " + std::to_string(error));
    };
    ConnectPair(client, server);
  }
  TWSocket& Peer() { return *server.peers.back(); }
  void Send(const std::string& bytes) { Peer().SendString(bytes); }
  bool AwaitReads(std::size_t n) { return WaitUntil([&] { return reads.size() >= n; }); }
  // Waits until the client has taken that many bytes from the platform.
  bool AwaitTaken(std::int64_t n) { return WaitUntil([&] { return client.ReadCount() >= n; }); }

  LoopbackServer server;
  TWSocket client;
  int chunk = 100;
  int calls = 0;
  std::function<bool(int)> skipRead;
  std::function<void(int)> afterRead;
  Lines reads;
  Lines events;
};

}  // namespace

TEST_F(LineClient, OneEventPerLineWhileAPartialLineWaits) {
  Send("AB\r\nC");
  ASSERT_TRUE(AwaitReads(1));
  Settle(50);
  EXPECT_EQ(reads, (Lines{"AB\r\n"})) << "a Receive of 100 bytes gets the line only";
  EXPECT_EQ(calls, 1);
  Send("D\r\nE\r\n");
  ASSERT_TRUE(AwaitReads(3));
  Settle(50);
  EXPECT_EQ(reads, (Lines{"AB\r\n", "CD\r\n", "E\r\n"}));
  EXPECT_EQ(calls, 3);
}

TEST_F(LineClient, ALineEndSplitAcrossReadsIsFound) {
  struct Case {
    std::string lineEnd, first, second;
    Lines expected;
  };
  const Case cases[] = {
      {"\r\n", "AB\r", "\nCD\r\n", {"AB\r\n", "CD\r\n"}},
      {"<END>", "ab<EN", "D>cd<END>", {"ab<END>", "cd<END>"}},
      {"<END>", "ab<", "END><END>", {"ab<END>", "<END>"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first + k.second);
    reads.clear();
    client.SetLineEnd(k.lineEnd);
    const std::int64_t before = client.ReadCount();
    Send(k.first);
    ASSERT_TRUE(AwaitTaken(before + static_cast<std::int64_t>(k.first.size())));
    Send(k.second);
    ASSERT_TRUE(AwaitReads(k.expected.size()));
    Settle(30);
    EXPECT_EQ(reads, k.expected);
  }
}

TEST_F(LineClient, AOneByteReaderIsCalledOncePerByte) {
  chunk = 1;
  Send("AB\r\nCD");
  ASSERT_TRUE(AwaitReads(4));
  Settle(50);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(reads, (Lines{"A", "B", "\r", "\n"}));
}

TEST_F(LineClient, AnEmptyLineEndReadsAsRawData) {
  client.SetLineEnd("");
  Send("AB\r\nC");
  ASSERT_TRUE(AwaitReads(1));
  Settle(50);
  EXPECT_EQ(reads, (Lines{"AB\r\nC"}));
}

TEST_F(LineClient, SwitchingModesInTheHandler) {
  struct Case {
    const char* name;
    std::function<void(TWSocket&, int call)> switching;
    std::string data, later;
    Lines expected;
  };
  const Case cases[] = {
      // The rest of the line, then what followed it, are raw data after the handler returns.
      {"off after half a line",
       [](TWSocket& s, int call) {
         if (call == 1) s.SetLineMode(false);
       },
       "ABCD\r\nEF", "GH\r\n", {"AB", "CD", "\r\n", "EF", "GH", "\r\n"}},
      // Raw data still held go out as lines again.
      {"off, then on again",
       [](TWSocket& s, int call) { s.SetLineMode(call != 1); },
       "ABCD\r\nEF\r\nG", "H\r\n", {"AB", "CD", "\r\n", "EF", "\r\n", "GH", "\r\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reads.clear();
    calls = 0;
    chunk = 2;
    client.SetLineMode(true);
    afterRead = [&](int call) { k.switching(client, call); };
    Send(k.data);
    ASSERT_TRUE(WaitUntil([&] { return reads.size() == k.expected.size() - 2; }));
    Send(k.later);
    ASSERT_TRUE(AwaitReads(k.expected.size()));
    Settle(30);
    EXPECT_EQ(reads, k.expected);
  }
}

TEST_F(LineClient, AHandlerThatReadsNothingEndsThePassAndTheLineWaits) {
  skipRead = [](int call) { return call == 1; };
  Send("AB\r\nCD\r\n");
  ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
  Settle(100);
  EXPECT_EQ(calls, 1) << "not called again and again";
  EXPECT_TRUE(reads.empty());
  Send("EF\r\n");
  ASSERT_TRUE(AwaitReads(3));
  EXPECT_EQ(reads, (Lines{"AB\r\n", "CD\r\n", "EF\r\n"}));
}

TEST_F(LineClient, WhatIsHeldGoesOutBeforeTheClosure) {
  // The peer closes: the partial line is the last line, without a line end.
  Send("AB\r\nC");
  ASSERT_TRUE(AwaitReads(1));
  Peer().Close();
  ASSERT_TRUE(WaitUntil([&] { return !events.empty() && events.back() == "closed 0"; }));
  EXPECT_EQ(events, (Lines{"read AB\r\n", "read C", "closed 0"}));
}

TEST_F(LineClient, RawBytesHeldAtALocalCloseGoOutBeforeIt) {
  afterRead = [this](int call) {
    if (call != 1) return;
    client.SetLineMode(false);
    client.Close();
  };
  Send("AB\r\nCD");
  ASSERT_TRUE(WaitUntil([&] { return !events.empty() && events.back() == "closed 0"; }));
  EXPECT_EQ(events, (Lines{"read AB\r\n", "read CD", "closed 0"}));
}

TEST_F(LineClient, HeldBytesDoNotReachTheNextConnection) {
  client.OnSessionClosed = nullptr;  // the close is not reported
  Send("AB\r\nC");
  ASSERT_TRUE(AwaitReads(1));
  Settle(30);
  client.Close();
  ConnectPair(client, server);
  Send("D\r\n");
  ASSERT_TRUE(AwaitReads(2));
  EXPECT_EQ(reads, (Lines{"AB\r\n", "D\r\n"}));
}

TEST(SyncWait, WaitForFlagAndRunAndWait) {
  TWSocket socket;
  bool flag = true;
  EXPECT_EQ(socket.WaitForFlag(flag), 0) << "set already";

  // RunAndWait clears the flag first, so it waits for the next setting.
  int timerTicks = 0;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++timerTicks;
    flag = true;
  });
  int calls = 0;
  EXPECT_EQ(socket.RunAndWait(flag, [&] { ++calls, timer.start(30); }), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timerTicks, 1);
  EXPECT_TRUE(flag);

  // No procedure: only the wait.
  QTimer::singleShot(10, [&] { flag = true; });
  EXPECT_EQ(socket.RunAndWait(flag, nullptr), 0);
}

TEST(SyncWait, AnEchoArrivesWhileWaiting) {
  LoopbackServer server;
  server.onAccepted = Echo;
  TWSocket client;
  ConnectPair(client, server);
  bool answered = false;
  std::string got;
  client.OnDataAvailable = [&](QObject*, std::uint16_t) {
    got += client.ReceiveString();
    answered = got == "ping";
  };
  EXPECT_EQ(client.RunAndWait(answered, [&] { client.SendString("ping"); }), 0);
  EXPECT_EQ(got, "ping");
}

TEST(SyncWait, GivesUpWhenTheApplicationIsTerminating) {
  TWSocket socket;
  platform::SetApplicationTerminated(true);
  bool unset = false, set = true;
  const int whileUnset = socket.WaitForFlag(unset);
  const int whileSet = socket.WaitForFlag(set);
  platform::SetApplicationTerminated(false);
  EXPECT_EQ(whileUnset, 12001);
  EXPECT_EQ(whileSet, 0);
}
