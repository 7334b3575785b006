/*
 * Checks the SOCKS proxies through their common SocksProxy interface. A missing program makes
 * Start fail with a message instead of turning into a skip. Stop ends the proxy process and the
 * connections it holds, both without and with a password login. When a DanteProxy reports a
 * SkipReason, that login mode is skipped with a note on standard output.
 */
#include "tests/support/DanteProxy.h"
#include "tests/support/MicrosocksProxy.h"

#include "tests/peers/BlockingClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <string>

using peers::DanteProxy;
using peers::MicrosocksProxy;
using peers::SocksProxy;
using peers_test::BlockingSocket;

TEST(SocksProxies, AMissingProxyFailsTheStartSayingWhy) {
  MicrosocksProxy microsocks;
  DanteProxy dante(SocksProxy::Login::Password);
  // Both proxies are driven through base pointers, so only the shared interface is tested.
  for (SocksProxy* proxy : {static_cast<SocksProxy*>(&microsocks), static_cast<SocksProxy*>(&dante)}) {
    proxy->SetProgram("/nonexistent/proxy");
    const auto started = proxy->Start();
    EXPECT_FALSE(started);
    EXPECT_THAT(started.message(), ::testing::HasSubstr("cannot run /nonexistent/proxy"));
    EXPECT_EQ(proxy->SkipReason(), "") << "a missing proxy is a failure, not a reason to skip";
  }
}

TEST(SocksProxies, StopEndsTheProxyAndItsHelpers) {
  for (SocksProxy::Login login : {SocksProxy::Login::None, SocksProxy::Login::Password}) {
    DanteProxy proxy(login);
    const auto started = proxy.Start();
    if (!proxy.SkipReason().empty()) {
      std::cout << "password case skipped: " << proxy.SkipReason() << "\n";
      continue;
    }
    ASSERT_TRUE(started);
    const auto pid = static_cast<pid_t>(proxy.Pid());
    BlockingSocket client;
    ASSERT_EQ(client.Connect(proxy.Port()), 0);
    proxy.Stop();
    // Signal 0 only probes; ESRCH shows the process is gone and reaped.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // The connection ended too (reset when the proxy had not taken it yet): no time-out.
    std::string rest;
    const long n = client.ReadSome(rest);
    // An orderly close reads 0, a reset gives -1 with ECONNRESET, and either passes.
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "read gave " << n << ", errno " << errno;
    BlockingSocket another;
    EXPECT_EQ(another.Connect(proxy.Port()), ECONNREFUSED);
  }
}
