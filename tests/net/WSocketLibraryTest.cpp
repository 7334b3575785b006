// The unit's functions: resolvers, error texts and the library's lifetime.

#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "tests/support/TestPlatform.h"

using nettest::ErrorOf;

// Codes outside the table, including negative ones, all share one fallback text.
TEST(WSocketLibrary, ErrorTexts) {
  EXPECT_EQ(WSocketErrorText(0), "No Error");
  EXPECT_EQ(WSocketErrorText(10061), "Connection refused");
  EXPECT_EQ(WSocketErrorText(10093), "WinSock not initialized");
  EXPECT_EQ(WSocketErrorText(11004), "No Data");
  EXPECT_EQ(WSocketErrorText(12345), "Not a WinSock error");
  EXPECT_EQ(WSocketErrorText(-1), "Not a WinSock error");
}

// Resolving service names needs the platform library, which stays started while a socket is alive.
TEST(WSocketLibrary, ResolvePort) {
  TWSocket keepsLibraryStarted;
  struct Case {
    const char* port;
    const char* proto;
    int expected;
  } cases[] = {{"21abc", "tcp", 21}, {"70000", "tcp", 4464}, {"0", "tcp", 0},
               {"ftp", "tcp", 21},   {" ftp ", "", 21},       {"4294967317", "tcp", 21}};
  // Leading digits are read and the rest is ignored, so "21abc" gives 21. Results keep 16 bits:
  // 70000 − 65536 = 4464, and 4294967317 = 2^32 + 21 wraps to 21. Service names are trimmed, and
  // an empty protocol still finds "ftp".
  for (const auto& c : cases) EXPECT_EQ(WSocketResolvePort(c.port, c.proto), c.expected) << c.port;

  // Empty text and 32 characters are refused before any conversion.
  EXPECT_EQ(ErrorOf([] { WSocketResolvePort("", "tcp"); }), "WSocketResolvePort: Invalid Port.");
  EXPECT_EQ(ErrorOf([] { WSocketResolvePort(std::string(32, '1'), "tcp"); }), "WSocketResolvePort: Invalid Port.");
  // Thirty-one characters is the longest text accepted.
  EXPECT_EQ(WSocketResolvePort(std::string(31, '0') , "tcp"), 0) << "31 characters are still a port";
  // The message quotes the text with its leading space.
  EXPECT_EQ(ErrorOf([] { WSocketResolvePort(" no-such-service", "tcp"); }),
            "WSocketResolvePort: Cannot convert port ' no-such-service'");
}

TEST(WSocketLibrary, ResolveHost) {
  TWSocket keepsLibraryStarted;
  TestNames().SetHosts({{"multi.test", {"10.0.0.7", "10.0.0.8"}}});
  // All ones is a valid result here, not a failure.
  EXPECT_EQ(WSocketResolveHost("255.255.255.255"), 0xFFFFFFFFu);
  // Surrounding spaces are trimmed. The value is in network order, the same as inet_addr gives.
  EXPECT_EQ(WSocketResolveHost(" 127.0.0.1 "), ::inet_addr("127.0.0.1"));
  // A name with several addresses resolves to its first one.
  EXPECT_EQ(WSocketResolveHost("multi.test"), ::inet_addr("10.0.0.7"));
  EXPECT_EQ(ErrorOf([] { WSocketResolveHost(""); }), "WSocketResolveHost: Invalid Hostname.");
  // More than 256 characters gets the same message as empty text.
  EXPECT_EQ(ErrorOf([] { WSocketResolveHost(std::string(257, 'a')); }), "WSocketResolveHost: Invalid Hostname.");
  EXPECT_EQ(ErrorOf([] { WSocketResolveHost("no-such-host.invalid"); }),
            "WSocketResolveHost: Cannot convert host address 'no-such-host.invalid'");
  TestNames().SetHosts({});
}

TEST(WSocketLibrary, ResolveProto) {
  TWSocket keepsLibraryStarted;
  // Leading digits are read as a number, so "6x" gives 6. Names are trimmed before lookup.
  EXPECT_EQ(WSocketResolveProto(" 17"), 17);
  EXPECT_EQ(WSocketResolveProto("6x"), 6);
  EXPECT_EQ(WSocketResolveProto("tcp"), 6);
  EXPECT_EQ(WSocketResolveProto("udp "), 17);
  EXPECT_EQ(ErrorOf([] { WSocketResolveProto(""); }), "WSocketResolveProto: Invalid Protocol.");
  EXPECT_EQ(ErrorOf([] { WSocketResolveProto(std::string(32, 't')); }), "WSocketResolveProto: Invalid Protocol.");
  // Unlike the port message, this one quotes the trimmed text.
  EXPECT_EQ(ErrorOf([] { WSocketResolveProto(" bogus "); }), "WSocketResolveProto: Cannot convert protocol 'bogus'");
}

// The platform refuses every call while its library is stopped.
bool LibraryRunning() {
  // Only a failure with WSANOTINITIALISED means the library is stopped. Any other failure still
  // counts as running.
  const platform::SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
  if (s == platform::INVALID_SOCKET) return platform::WSAGetLastError() != platform::WSANOTINITIALISED;
  platform::closesocket(s);
  return true;
}

TEST(WSocketLibrary, StartedWithTheFirstSocketAndStoppedWithTheLast) {
  // No socket from an earlier test may still be alive here.
  ASSERT_FALSE(LibraryRunning());
  auto first = std::make_unique<TWSocket>();
  EXPECT_TRUE(LibraryRunning());
  auto second = std::make_unique<TWSocket>(first.get());  // owned by the first
  // Ownership passes to the first socket, so the unique_ptr must not destroy the second one as
  // well.
  second.release();
  auto third = std::make_unique<TWSocket>();
  first.reset();  // destroys the owned second one too
  EXPECT_TRUE(LibraryRunning()) << "one socket is still alive";
  third.reset();
  // The library stays up while any socket lives and stops with the last one. A new socket starts
  // it again.
  EXPECT_FALSE(LibraryRunning());
  TWSocket again;
  EXPECT_TRUE(LibraryRunning());
}
