// Connections through real SOCKS 5 proxies (microsocks, dante) on 127.0.0.1,
// with and without a user code and password.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "tests/support/DanteProxy.h"
#include "tests/support/MicrosocksProxy.h"
#include "tests/support/PortReservation.h"
#include "tests/support/PyFtpdServer.h"

using namespace nettest;
using peers::SocksProxy;
using Lines = std::vector<std::string>;

namespace {

// Wait limit for steps that go through an external proxy process.
constexpr std::uint32_t kProxyMs = 10000;

// The name labels the test parameter, and make builds a fresh proxy of that kind for each test.
struct ProxyKind {
  std::string name;
  std::function<std::unique_ptr<SocksProxy>()> make;
};

// Lets gtest print a parameter by its name.
void PrintTo(const ProxyKind& kind, std::ostream* out) { *out << kind.name; }

template <typename Proxy>
ProxyKind Kind(const std::string& name, SocksProxy::Login login) {
  // The login is captured by value, so each call of make builds an independent proxy.
  return {name, [login] { return std::make_unique<Proxy>(login); }};
}

class RealProxy : public ::testing::TestWithParam<ProxyKind> {
 protected:
  void SetUp() override {
    proxy = GetParam().make();
    const auto started = proxy->Start();
    // The proxy's skip reason is checked before the start result, so a proxy that gives a reason
    // skips the test instead of failing it.
    if (!proxy->SkipReason().empty()) GTEST_SKIP() << proxy->SkipReason();
    ASSERT_TRUE(started);
    log.Attach(client);
  }
  bool Password() const { return proxy->Authentication() == SocksProxy::Login::Password; }
  // Aims the client through the proxy, with the proxy's user code and the given password.
  void Aim(const std::string& port, const std::string& password) {
    AimThroughProxy(client, std::to_string(proxy->Port()), "127.0.0.1", port);
    // User code and password are set only for proxies that require a password.
    if (!Password()) return;
    client.SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    client.SetSocksUsercode(proxy->UserName());
    client.SetSocksPassword(password);
  }
  // The lines every successful connection starts with: the state changes, the proxy's report, and
  // then the authentication steps when a password is used.
  Lines Reached() const {
    Lines lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "socks-connected 0"};
    if (Password()) lines.insert(lines.end(), {"auth Starting", "auth Succeeded"});
    return lines;
  }

  std::unique_ptr<SocksProxy> proxy;
  SocksEventLog log;
  TWSocket client;
};

// A separate suite, so the wrong-password test is instantiated only for password proxies.
class RealProxyWithPassword : public RealProxy {};

}  // namespace

TEST_P(RealProxy, ReachesAnEchoServerInTheEventOrder) {
  LoopbackServer echo;
  echo.onAccepted = Echo;
  Aim(echo.Port(), proxy->Password());
  client.Connect();
  // The wait also ends on Closed, so a failed connection fails on the comparison below instead of
  // on the time limit.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("connected 0") == 1 || client.State() == TSocketState::wsClosed; },
                        kProxyMs));
  Lines expected = Reached();
  expected.insert(expected.end(), {"connected 0", "data 0"});
  ASSERT_GE(log.lines.size(), expected.size());
  // Only the expected first lines are compared, because more events may follow.
  EXPECT_EQ(Lines(log.lines.begin(), log.lines.begin() + static_cast<long>(expected.size())), expected);

  client.SendString("through the proxy and back");
  EXPECT_TRUE(WaitUntil([&] { return log.data == "through the proxy and back"; }, kProxyMs));
  ASSERT_EQ(echo.peers.size(), 1u);
  // The echo server is reached from the proxy, which runs on 127.0.0.1.
  EXPECT_EQ(echo.peers[0]->GetPeerName(), "127.0.0.1");
  client.Close();
  EXPECT_TRUE(WaitUntil([&] { return echo.peers[0]->State() == TSocketState::wsClosed; }, kProxyMs));
}

TEST_P(RealProxy, ARefusedDestinationIsReportedWithTheProxysCode) {
  // The reserved port has no listener, so the proxy's onward connection is refused and the proxy
  // reports it with code 20008.
  peers::PortReservation nobody;  // reserved, and nothing listens on it
  std::string error;
  ASSERT_TRUE(nobody.Reserve(error)) << error;
  Aim(std::to_string(nobody.Port()), proxy->Password());
  client.Connect();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("closed 20008") == 1; }, kProxyMs));
  Lines expected = Reached();
  expected.insert(expected.end(),
                  {"socks-error 20008 connection refused", "connected 20008", "Connected>Closed", "closed 20008"});
  // The whole log must match, so the refusal is reported exactly once.
  EXPECT_EQ(log.lines, expected);
}

TEST_P(RealProxy, ReadsAnFtpWelcomeInLineMode) {
  peers::PyFtpdServer ftp;
  ASSERT_TRUE(ftp.Start());
  Aim(std::to_string(ftp.Port()), proxy->Password());
  Lines lines;
  client.SetLineMode(true);
  client.OnDataAvailable = RecordReads(client, lines);
  client.Connect();
  ASSERT_TRUE(WaitUntil([&] { return !lines.empty(); }, kProxyMs));
  // The welcome arrives as one complete line, ending in CRLF.
  EXPECT_EQ(lines.front().substr(0, 4), "220 ");
  EXPECT_EQ(lines.front().substr(lines.front().size() - 2), "\r\n");
  client.SendString("QUIT\r\n");
  ASSERT_TRUE(WaitUntil([&] { return lines.size() == 2; }, kProxyMs));
  EXPECT_EQ(lines[1].substr(0, 4), "221 ");
}

// Both proxies answer the user-name and password request in its own version
// (1) and close on one that carries the protocol's version (5).
TEST_P(RealProxyWithPassword, AWrongPasswordIsRefused) {
  LoopbackServer echo;
  Aim(echo.Port(), "wrong");
  client.Connect();
  // The client is closed before it first connects, so the size check keeps the wait from ending on
  // that initial state.
  ASSERT_TRUE(WaitUntil([&] { return client.State() == TSocketState::wsClosed && log.lines.size() > 3; }, kProxyMs));
  EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "socks-connected 0",
                              "auth Starting", "auth Failed", "socks-error 20015 socks authentication failed",
                              "connected 20015", "Connected>Closed", "auth Failed", "closed 20015"}));
  // The proxy never connected to the echo server.
  EXPECT_TRUE(echo.peers.empty());
}

// Four proxy kinds, two without a login and two with a password. Each kind's name becomes the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(, RealProxy,
                         ::testing::Values(Kind<peers::MicrosocksProxy>("Microsocks", SocksProxy::Login::None),
                                           Kind<peers::MicrosocksProxy>("MicrosocksPassword",
                                                                        SocksProxy::Login::Password),
                                           Kind<peers::DanteProxy>("Dante", SocksProxy::Login::None),
                                           Kind<peers::DanteProxy>("DantePassword", SocksProxy::Login::Password)),
                         [](const auto& info) { return info.param.name; });

// Only the password kinds run the wrong-password test.
INSTANTIATE_TEST_SUITE_P(, RealProxyWithPassword,
                         ::testing::Values(Kind<peers::MicrosocksProxy>("Microsocks", SocksProxy::Login::Password),
                                           Kind<peers::DanteProxy>("Dante", SocksProxy::Login::Password)),
                         [](const auto& info) { return info.param.name; });
