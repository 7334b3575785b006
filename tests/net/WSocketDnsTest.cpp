// Name lookups: at once for dotted text, later for names, replaced, cancelled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "platform/Messages.h"
#include "tests/support/TestPlatform.h"

using namespace nettest;
using Lines = std::vector<std::string>;

namespace {

// Each test starts with the test resolver knowing two names, "multi.test" with three addresses and
// "one.test" with one, and with the log attached to the socket. TearDown releases any hold and
// clears the names, so a test that stops while holding does not leave later tests waiting on the
// resolver.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    TestNames().SetHosts({{"multi.test", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}}, {"one.test", {"10.0.0.9"}}});
    log.Attach(socket);
  }
  void TearDown() override {
    TestNames().Hold(false);
    TestNames().SetHosts({});
  }
  EventLog log;
  TWSocket socket;
};

}  // namespace

// Dotted text is converted without the resolver, so "dns 0" is already logged when DnsLookup
// returns. The result list stays empty because no resolver answer filled it.
TEST_F(Lookups, DottedAddressIsReportedBeforeDnsLookupReturns) {
  socket.DnsLookup("10.0.0.1");
  EXPECT_EQ(log.lines, Lines{"dns 0"});
  EXPECT_EQ(socket.DnsResult(), "10.0.0.1");
  EXPECT_TRUE(socket.DnsResultList().empty());
}

TEST_F(Lookups, NameWithSeveralAddressesIsReportedLaterWithAllOfThem) {
  socket.DnsLookup("multi.test");
  // A name goes to the resolver, so nothing is logged until its answer is handled in the event
  // loop that WaitUntil runs.
  EXPECT_TRUE(log.lines.empty());
  ASSERT_TRUE(WaitUntil([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines, Lines{"dns 0"});
  EXPECT_EQ(socket.DnsResultList(), (Lines{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // DnsResult is the first entry of the list.
  EXPECT_EQ(socket.DnsResult(), "10.0.0.1");
}

TEST_F(Lookups, UnknownNameReportsHostNotFound) {
  socket.DnsLookup("10.0.0.1");
  socket.DnsLookup("no-such-host.invalid");
  EXPECT_EQ(socket.DnsResult(), "") << "cleared when a lookup starts";
  // The two lines are "dns 0" from the dotted lookup and then the failure.
  ASSERT_TRUE(WaitUntil([&] { return log.lines.size() == 2; }));
  EXPECT_EQ(log.lines.back(), "dns 11001");
  EXPECT_EQ(socket.DnsResult(), "");
}

// Both lookups are started while the resolver is held. Only the answer for one.test is reported,
// and only once. Settle(100) leaves time for a late report of the first lookup.
TEST_F(Lookups, SecondLookupReplacesThePendingOne) {
  TestNames().Hold(true);
  socket.DnsLookup("multi.test");
  socket.DnsLookup("one.test");
  TestNames().Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !log.lines.empty(); }));
  Settle(100);
  EXPECT_EQ(log.lines, Lines{"dns 0"});
  EXPECT_EQ(socket.DnsResultList(), Lines{"10.0.0.9"});
}

TEST_F(Lookups, CompletionOfAnotherTaskIsIgnored) {
  EventLog probeLog;
  TestSocket probe;
  probeLog.Attach(probe);
  TestNames().Hold(true);
  probe.DnsLookup("one.test");
  // A WM_LOOKUP_DONE carrying a task number that no lookup of the probe started must not count as
  // the probe's completion.
  platform::PostMessageA(probe.Window(), WM_LOOKUP_DONE, 999999, 0);
  Settle(50);
  EXPECT_TRUE(probeLog.lines.empty());
  TestNames().Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !probeLog.lines.empty(); }));
  EXPECT_EQ(probe.DnsResult(), "10.0.0.9");
}

// Cancelling reports 10004 synchronously. A second cancel and the resolver's later answer add
// nothing.
TEST_F(Lookups, CancelReportsInterruptedAtOnceAndOnlyOnce) {
  TestNames().Hold(true);
  socket.DnsLookup("multi.test");
  socket.CancelDnsLookup();
  EXPECT_EQ(log.lines, Lines{"dns 10004"});
  socket.CancelDnsLookup();
  TestNames().Hold(false);
  Settle(100);
  EXPECT_EQ(log.lines, Lines{"dns 10004"});
  EXPECT_TRUE(socket.DnsResultList().empty());
}

// With the log's handlers, empty text gives an error event and then "dns 10022". A socket with no
// error handler raises the exception instead and does not call OnDnsLookupDone.
TEST_F(Lookups, EmptyTextIsRefused) {
  socket.DnsLookup("");
  EXPECT_EQ(log.lines, (Lines{"error", "dns 10022"}));
  TWSocket withoutHandler;
  int done = 0;
  withoutHandler.OnDnsLookupDone = [&](QObject*, std::uint16_t) { ++done; };
  EXPECT_EQ(ErrorOf([&] { withoutHandler.ReverseDnsLookup(""); }), "DNS lookup: invalid host name.");
  EXPECT_EQ(done, 0);
}

TEST_F(Lookups, ReverseLookupGivesTheName) {
  socket.ReverseDnsLookup("10.0.0.2");
  ASSERT_TRUE(WaitUntil([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines, Lines{"dns 0"});
  EXPECT_EQ(socket.DnsResult(), "multi.test");
  EXPECT_EQ(socket.DnsResultList(), Lines{"multi.test"});
}

// The lookup is still held when the socket is destroyed. After the resolver is released the
// handler is never called, so destruction cancels the lookup without a report.
TEST_F(Lookups, DestroyingCancelsSilently) {
  auto doomed = std::make_unique<TWSocket>();
  int done = 0;
  doomed->OnDnsLookupDone = [&](QObject*, std::uint16_t) { ++done; };
  TestNames().Hold(true);
  doomed->DnsLookup("multi.test");
  doomed.reset();
  TestNames().Hold(false);
  Settle(100);
  EXPECT_EQ(done, 0);
}
