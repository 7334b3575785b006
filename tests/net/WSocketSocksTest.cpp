// The SOCKS 5 negotiation against a scripted proxy: the bytes of each
// request, replies in pieces, every failure code, bytes behind the connect
// reply, and what is refused before a socket exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "tests/support/PortReservation.h"

using namespace nettest;
using Lines = std::vector<std::string>;

namespace {

// Builds a byte string from small integers, one octet per value, so protocol messages can be
// written as plain numbers; each value is cast to char, so it must stay within 0..255 to mean the
// intended octet.
std::string Bytes(std::initializer_list<int> octets) {
  std::string s;
  for (int octet : octets) s.push_back(static_cast<char>(octet));
  return s;
}

// Renders each octet as two lowercase hex digits and a trailing space, so Bytes({5, 1, 0}) gives
// "05 01 00 "; the trailing space is why Expect's failure message puts "instead of" directly after
// it.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  // Iterating as unsigned char keeps c >> 4 and c & 15 within 0..15 for octets above 127, so the
  // digit table is never indexed with a negative value.
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
    s += ' ';
  }
  return s;
}

// The two SOCKS 5 greetings: version 5 and one method, either 0 (no authentication) or 2 (user
// name and password).
const std::string kNoAuthOffer = Bytes({5, 1, 0});
const std::string kUsercodeOffer = Bytes({5, 1, 2});
const std::string kSucceeded = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 80});

// Version 5, command 1 (connect), reserved 0, address type 3 (a name), the name's length and text,
// then the port high byte first. For dest.example:2121 the length is 12 and 2121 = 8 * 256 + 73
// gives the octets 8 73.
std::string ConnectRequest(const std::string& name, int port) {
  return Bytes({5, 1, 0, 3, static_cast<int>(name.size())}) + name + Bytes({port >> 8, port & 255});
}

// The user name and password request: version 1, then each text preceded by its length.
// AuthRequest("kavo", "pw") gives 1 4 kavo 2 pw.
std::string AuthRequest(const std::string& user, const std::string& password) {
  return Bytes({1, static_cast<int>(user.size())}) + user + Bytes({static_cast<int>(password.size())}) + password;
}

// A loopback peer that plays the proxy: it collects what the client sends and
// answers as the test says.
struct ScriptedProxy {
  // Each accepted peer appends what it reads to received, so Expect sees the client's bytes in
  // order however the network splits them.
  ScriptedProxy() {
    server.onAccepted = [this](TWSocket& peer) { peer.OnDataAvailable = Collect(peer, received); };
  }
  std::string Port() { return server.Port(); }

  // Waits for the client's next bytes; they must be exactly these.
  ::testing::AssertionResult Expect(const std::string& bytes) {
    // Waits for at least as many unchecked bytes as expected. Whatever else has arrived is
    // compared as well, so extra bytes fail here instead of being left for the next call; on a
    // timeout the shorter text fails the comparison.
    WaitUntil([&] { return received.size() >= checked + bytes.size(); });
    const std::string got = received.substr(checked);
    // Everything received counts as checked after the comparison, so received.size() == checked
    // later proves the client sent nothing after the last expected request.
    checked = received.size();
    if (got == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the client sent " << Hex(got) << "instead of " << Hex(bytes);
  }
  // Answers through the first accepted connection, which is the client's.
  void Reply(const std::string& bytes) { server.peers.at(0)->SendString(bytes); }

  LoopbackServer server;
  // Every byte the client has sent to the proxy, in arrival order.
  std::string received;
  // How many bytes of received earlier Expect calls have compared.
  std::size_t checked = 0;
};

// A client aimed at dest.example:2121 through the scripted proxy.
struct ProxyClient {
  // The log is attached before the client is aimed, so it records every event of the first
  // Connect.
  explicit ProxyClient(ScriptedProxy& proxy) {
    log.Attach(client);
    AimThroughProxy(client, proxy.Port(), "dest.example", "2121");
  }
  void OfferUsercode(const std::string& user, const std::string& password) {
    // With this mode, Connect offers method 2 (kUsercodeOffer) instead of method 0.
    client.SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    client.SetSocksUsercode(user);
    client.SetSocksPassword(password);
  }
  // The events after the proxy accepted the connection.
  Lines AfterSocksConnected() const {
    // Finds the event for the TCP connection to the proxy. If that event never appeared, the
    // result is empty, so a case that failed earlier fails its comparison instead of reading past
    // the end.
    const auto it = std::find(log.lines.begin(), log.lines.end(), "socks-connected 0");
    return it == log.lines.end() ? Lines{} : Lines(it + 1, log.lines.end());
  }

  SocksEventLog log;
  TWSocket client;
};

// Connects and lets the proxy choose no authentication, so that the connect
// request to dest.example:2121 is the client's next.
::testing::AssertionResult ReachConnectRequest(ScriptedProxy& proxy, TWSocket& client) {
  client.Connect();
  // The greeting follows the client's own authentication mode, so this helper works whether or not
  // a user code was offered.
  const bool offers = client.SocksAuthentication() == TSocksAuthentication::socksAuthenticateUsercode;
  if (auto offered = proxy.Expect(offers ? kUsercodeOffer : kNoAuthOffer); !offered) return offered;
  // Choosing method 0 skips the authentication exchange, so the connect request comes next.
  proxy.Reply(Bytes({5, 0}));
  return proxy.Expect(ConnectRequest("dest.example", 2121));
}

// Every proxied connection logs these events before the proxy answers anything: opening,
// connecting, and the TCP connection to the proxy succeeding.
const Lines kProxyReached{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "socks-connected 0"};

}  // namespace

TEST(SocksNegotiation, UsercodeAuthenticationStepByStepInTheEventOrder) {
  ScriptedProxy proxy;
  ProxyClient c(proxy);
  c.OfferUsercode("kavo", "Secret-42");
  c.client.Connect();
  ASSERT_TRUE(proxy.Expect(kUsercodeOffer));
  // Only the first octet of the two-octet method reply is sent. The client must consume it and
  // then wait for the second.
  proxy.Reply(Bytes({5}));
  ASSERT_TRUE(WaitUntil([&] { return c.client.ReadCount() == 1; }));
  Settle(50);
  // Three octets means only the greeting: the client must not react to half a reply.
  EXPECT_EQ(proxy.received.size(), 3u) << "half a method reply is no reply";
  // The second octet completes the reply as 5 2 and chooses user name and password.
  proxy.Reply(Bytes({2}));
  ASSERT_TRUE(proxy.Expect(AuthRequest("kavo", "Secret-42")));
  proxy.Reply(Bytes({1, 0}));
  ASSERT_TRUE(proxy.Expect(ConnectRequest("dest.example", 2121)));
  EXPECT_EQ(c.log.Count("connected 0"), 0) << "held back until the proxy has connected";
  // Only this reply releases the owner's connected event and the data that follows it.
  proxy.Reply(kSucceeded);
  ASSERT_TRUE(WaitUntil([&] { return c.log.Count("sent 0") > 0; }));
  Settle(50);
  Lines expected = kProxyReached;
  expected.insert(expected.end(), {"auth Starting", "auth Succeeded", "connected 0", "data 0", "sent 0"});
  EXPECT_EQ(c.log.lines, expected) << "OnDataSent only once the connection is the owner's";
  // Bytes after the negotiation reach the owner's handler as ordinary data.
  proxy.Reply("hello");
  EXPECT_TRUE(WaitUntil([&] { return c.log.data == "hello"; }));
  EXPECT_EQ(c.client.State(), TSocketState::wsConnected);
}

TEST(SocksNegotiation, AuthenticationAsTheProxyChooses) {
  struct Case {
    const char* name;
    bool offer;
    std::string methodReply, authRequest, authReply;
    Lines authStates;
  };
  // Each case gives whether a user code is offered, the proxy's method reply, the authentication
  // exchange if the proxy chose method 2, and the authentication events expected. In the last case
  // the authentication reply starts with 5 instead of 1 and still counts as success.
  const Case cases[] = {
      {"none offered, none chosen", false, Bytes({5, 0}), "", "", {}},
      {"offered, none chosen", true, Bytes({5, 0}), "", "", {"auth NotNeeded"}},
      {"offered and chosen", true, Bytes({5, 2}), AuthRequest("kavo", "pw"), Bytes({1, 0}),
       {"auth Starting", "auth Succeeded"}},
      // The current, empty user code and password are sent all the same.
      {"chosen although not offered", false, Bytes({5, 2}), AuthRequest("", ""), Bytes({1, 0}),
       {"auth Starting", "auth Succeeded"}},
      {"reply with the protocol's version", true, Bytes({5, 2}), AuthRequest("kavo", "pw"), Bytes({5, 0}),
       {"auth Starting", "auth Succeeded"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedProxy proxy;
    ProxyClient c(proxy);
    if (k.offer) c.OfferUsercode("kavo", "pw");
    c.client.Connect();
    ASSERT_TRUE(proxy.Expect(k.offer ? kUsercodeOffer : kNoAuthOffer));
    proxy.Reply(k.methodReply);
    // Only a proxy that chose method 2 gets an authentication request and answers it.
    if (!k.authRequest.empty()) {
      ASSERT_TRUE(proxy.Expect(k.authRequest));
      proxy.Reply(k.authReply);
    }
    ASSERT_TRUE(proxy.Expect(ConnectRequest("dest.example", 2121)));
    proxy.Reply(kSucceeded);
    ASSERT_TRUE(WaitUntil([&] { return c.log.Count("connected 0") == 1; }));
    Lines states;
    // rfind with position 0 is a prefix test, so only the authentication events are kept.
    for (const auto& line : c.log.lines)
      if (line.rfind("auth ", 0) == 0) states.push_back(line);
    EXPECT_EQ(states, k.authStates);
  }
}

TEST(SocksNegotiation, FailuresReportTheirCodeThenClose) {
  struct Case {
    const char* name;
    std::function<void(ProxyClient&)> setup;
    std::vector<std::pair<std::string, std::string>> script;  // request expected, reply
    Lines after;                                               // the events after socks-connected
  };
  // On a failure, the events after socks-connected are the error with its code and text, connected
  // with the same code, and the close.
  const auto failed = [](int code, const std::string& message) {
    const std::string c = std::to_string(code);
    return Lines{"socks-error " + c + " " + message, "connected " + c, "Connected>Closed", "closed " + c};
  };
  const auto authFailed = [](int code, const std::string& message) {
    const std::string c = std::to_string(code);
    // The close while waiting for the authentication reply reports the failure once more.
    return Lines{"auth Starting",      "auth Failed", "socks-error " + c + " " + message, "connected " + c,
                 "Connected>Closed", "auth Failed", "closed " + c};
  };
  const auto offer = [](ProxyClient& c) { c.OfferUsercode("kavo", "pw"); };
  const auto none = [](ProxyClient&) {};
  const std::string connect = ConnectRequest("dest.example", 2121);
  const std::string auth = AuthRequest("kavo", "pw");
  // Each case scripts the requests and the proxy's replies up to the failing reply. Connect reply
  // codes 1, 2, 5 and 8 map to 20004, 20005, 20008 and 20011. An unknown code such as 99 maps to
  // 20012, with the number in the text. A reply of two octets is enough to decide a failure.
  const Case cases[] = {
      {"method reply of another version", none, {{kNoAuthOffer, Bytes({4, 0})}}, failed(20002, "socks version error")},
      {"no acceptable method", none, {{kNoAuthOffer, Bytes({5, 255})}},
       failed(20003, "authentification method not acceptable")},
      {"method reply too long", none, {{kNoAuthOffer, Bytes({5, 0, 0})}}, failed(20001, "too much data availaible")},
      {"authentication refused", offer, {{kUsercodeOffer, Bytes({5, 2})}, {auth, Bytes({1, 1})}},
       authFailed(20015, "socks authentication failed")},
      {"authentication reply of another version", offer, {{kUsercodeOffer, Bytes({5, 2})}, {auth, Bytes({2, 0})}},
       authFailed(20002, "socks version error")},
      {"authentication reply too long", offer, {{kUsercodeOffer, Bytes({5, 2})}, {auth, Bytes({1, 0, 0})}},
       authFailed(20001, "too much data availaible")},
      {"connect reply of another version", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({4})}},
       failed(20002, "socks version error")},
      {"general failure", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 1})}},
       failed(20004, "general SOCKS server failure")},
      {"ruleset", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 2})}},
       failed(20005, "connection not allowed by ruleset")},
      {"destination refused", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 5, 0, 1})}},
       failed(20008, "connection refused")},
      {"reply code 8", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 8})}},
       failed(20011, "address type not supported")},
      {"reply code 99", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 99})}},
       failed(20012, "unassigned error #99")},
      {"bound address of type 4", none, {{kNoAuthOffer, Bytes({5, 0})}, {connect, Bytes({5, 0, 0, 4, 0})}},
       failed(20011, "address type not supported")},
      // Nothing that does not fit the request is sent when the proxy asks for it unoffered.
      {"user code too long to send", [](ProxyClient& c) { c.client.SetSocksUsercode(std::string(200, 'u')); },
       {{kNoAuthOffer, Bytes({5, 2})}},
       {"auth Failed", "socks-error 20015 socks authentication failed", "connected 20015", "Connected>Closed",
        "closed 20015"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedProxy proxy;
    ProxyClient c(proxy);
    // The setup runs before Connect, so the greeting already reflects the offer or the long user
    // code.
    k.setup(c);
    c.client.Connect();
    // The requests and replies alternate in script order. A request that never comes fails the
    // case at that step.
    for (const auto& [request, reply] : k.script) {
      ASSERT_TRUE(proxy.Expect(request));
      proxy.Reply(reply);
    }
    // Each failure must end with the socket closed, not waiting for more data.
    ASSERT_TRUE(WaitUntil([&] { return c.client.State() == TSocketState::wsClosed; }));
    Settle(50);
    EXPECT_EQ(c.AfterSocksConnected(), k.after);
    EXPECT_EQ(proxy.received.size(), proxy.checked) << "nothing sent after the failing reply";
    // The handle is released after the failing reply, as well as when the connection closes.
    EXPECT_EQ(c.client.SocketHandle(), platform::INVALID_SOCKET);
  }
}

TEST(SocksNegotiation, BytesBehindTheConnectReplyAreReadFirst) {
  struct Case {
    std::string boundName, behind;
  };
  // A name of 200 octets makes a reply longer than a 128-octet buffer.
  for (const Case& k : {Case{"localhost", "DATA"}, Case{std::string(200, 'n'), "XY"}}) {
    SCOPED_TRACE(k.boundName.size());
    ScriptedProxy proxy;
    ProxyClient c(proxy);
    // Until reading is set, the data handler only notes RcvdCount and reads nothing, so the bytes
    // behind the connect reply stay pending.
    bool reading = false;
    int rcvdAtFirst = -1;
    Lines chunks;
    const TDataAvailable read = RecordReads(c.client, chunks, 3);
    c.client.OnDataAvailable = [&](QObject*, std::uint16_t) {
      if (!reading) {
        // The count when the owner is first told about data: 4 for DATA and 2 for XY, which is
        // exactly the bytes left after the reply.
        rcvdAtFirst = c.client.RcvdCount();
        return;
      }
      read(nullptr, 0);
    };
    ASSERT_TRUE(ReachConnectRequest(proxy, c.client));
    // A reply whose bound address has type 3 with a name, and port 21, followed directly by the
    // owner's first bytes. With the 200-octet name, the reply alone is 5 + 200 + 2 = 207 octets.
    proxy.Reply(Bytes({5, 0, 0, 3, static_cast<int>(k.boundName.size())}) + k.boundName + Bytes({0, 21}) + k.behind);
    ASSERT_TRUE(WaitUntil([&] { return rcvdAtFirst >= 0; }));
    // The connected event comes before the first data event.
    EXPECT_EQ(c.log.lines.back(), "connected 0");
    EXPECT_EQ(rcvdAtFirst, static_cast<int>(k.behind.size()));
    // Platform data that arrives meanwhile comes after them, whatever the reader's size.
    reading = true;
    proxy.Reply("MORE");
    // "MORE" must be read after the held bytes. The final chunk "E" shows that its last octet came
    // in a read of its own, after the held bytes were read.
    ASSERT_TRUE(WaitUntil([&] { return chunks.size() >= 2 && chunks.back() == "E"; }));
    std::string all;
    for (const auto& chunk : chunks) all += chunk;
    EXPECT_EQ(all, k.behind + "MORE");
  }
}

TEST(SocksNegotiation, NamesAndCredentialsThatJustFit) {
  ScriptedProxy proxy;
  ProxyClient c(proxy);
  // These sizes are the largest that are accepted: 100 + 25 = 125 octets, for an authentication
  // request of 3 + 125 = 128 octets; a 121-octet name makes a connect request of 5 + 121 + 2 = 128
  // octets.
  const std::string user(100, 'u'), password(25, 'p'), name(121, 'h');
  c.OfferUsercode(user, password);
  c.client.SetAddr(name);
  c.client.Connect();
  ASSERT_TRUE(proxy.Expect(kUsercodeOffer));
  proxy.Reply(Bytes({5, 2}));
  ASSERT_TRUE(proxy.Expect(AuthRequest(user, password)));
  proxy.Reply(Bytes({1, 0}));
  ASSERT_TRUE(proxy.Expect(ConnectRequest(name, 2121)));
  proxy.Reply(kSucceeded);
  EXPECT_TRUE(WaitUntil([&] { return c.log.Count("connected 0") == 1; }));
}

TEST(SocksNegotiation, RefusedBeforeAnySocketExists) {
  struct Case {
    const char* name;
    std::function<void(TWSocket&)> setup;
    bool listen;
    std::string message;
  };
  // Each case is refused before any socket exists. The name is one octet over its limit at 122,
  // and the credentials total 100 + 26 = 126. The proxy port is text that does not resolve.
  const Case cases[] = {
      {"not tcp", [](TWSocket& s) { s.SetProto("udp"); }, false, "tcp is the only protocol supported thru socks server"},
      {"listening", [](TWSocket& s) { s.SetAddr("127.0.0.1"); }, true, "listening is not supported thru socks server"},
      {"destination name too long", [](TWSocket& s) { s.SetAddr(std::string(122, 'h')); }, false,
       "connect: host name too long for a socks server (121 bytes at most)"},
      {"user code and password too long",
       [](TWSocket& s) {
         s.SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
         s.SetSocksUsercode(std::string(100, 'u'));
         s.SetSocksPassword(std::string(26, 'p'));
       },
       false, "connect: socks user code and password too long (125 bytes at most together)"},
      {"proxy port unknown", [](TWSocket& s) { s.SetSocksPort("no-such-service"); }, false,
       "connect: WSocketResolvePort: Cannot convert port 'no-such-service'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EventLog log;
    TWSocket client;
    // Nothing needs to listen on port 1080, because every case is refused before a connection is
    // tried.
    AimThroughProxy(client, "1080", "dest.example", "21");
    k.setup(client);
    // The log is attached after the setup, so any event it records comes from the refused Connect
    // or Listen.
    log.Attach(client);
    client.OnError = nullptr;  // refusals raise, with their message
    // An unchanged descriptor count proves that no socket was opened and then leaked.
    const int descriptors = OpenDescriptors();
    EXPECT_EQ(ErrorOf([&] { k.listen ? client.Listen() : client.Connect(); }), k.message);
    EXPECT_EQ(client.State(), TSocketState::wsClosed);
    EXPECT_EQ(client.SocketHandle(), platform::INVALID_SOCKET);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(SocksNegotiation, TheProxyHoldsForOneConnection) {
  ScriptedProxy proxy;
  ProxyClient c(proxy);
  c.OfferUsercode("kavo", "pw");
  ASSERT_TRUE(ReachConnectRequest(proxy, c.client));
  proxy.Reply(kSucceeded);
  ASSERT_TRUE(WaitUntil([&] { return c.log.Count("connected 0") == 1; }));

  c.client.OnError = nullptr;  // refusals raise, with their message
  // While the connection is open, changing the proxy server or port raises an error and leaves
  // both values as they were.
  EXPECT_EQ(ErrorOf([&] { c.client.SetSocksServer("10.0.0.1"); }), "Can't change socks server if not closed");
  EXPECT_EQ(ErrorOf([&] { c.client.SetSocksPort("1080"); }), "Can't change socks port if not closed");
  EXPECT_EQ(c.client.SocksServer(), "127.0.0.1");
  EXPECT_EQ(c.client.SocksPort(), proxy.Port());

  // Close clears the proxy server and port. It keeps the user code, the password and the
  // authentication mode.
  c.client.Close();
  EXPECT_EQ(c.client.SocksServer(), "");
  EXPECT_EQ(c.client.SocksPort(), "");
  EXPECT_EQ(c.client.SocksUsercode(), "kavo");
  EXPECT_EQ(c.client.SocksPassword(), "pw");
  EXPECT_EQ(c.client.SocksAuthentication(), TSocksAuthentication::socksAuthenticateUsercode);

  // Without setting the proxy again, the next connection goes straight to its destination.
  c.log.lines.clear();
  // The client is aimed directly at the proxy's port. With no proxy set, the connection is made
  // without sending a greeting.
  c.client.SetAddr("127.0.0.1");
  c.client.SetPort(proxy.Port());
  c.client.Connect();
  // A second accepted peer is the new, direct connection.
  ASSERT_TRUE(WaitUntil([&] { return c.log.Count("connected 0") == 1 && proxy.server.peers.size() == 2; }));
  Settle(50);
  EXPECT_EQ(proxy.received.size(), proxy.checked) << "no method request";
  EXPECT_EQ(c.log.lines, (Lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "connected 0", "sent 0"}));
}

TEST(SocksNegotiation, AProxyThatCannotBeReachedReportsTheConnectError) {
  // No one listens on the reserved port, so the connection to the proxy is refused.
  peers::PortReservation nobody;  // reserved, and nothing listens on it
  std::string error;
  ASSERT_TRUE(nobody.Reserve(error)) << error;
  SocksEventLog log;
  TWSocket client;
  log.Attach(client);
  AimThroughProxy(client, std::to_string(nobody.Port()), "dest.example", "21");
  client.Connect();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("closed 0") == 1; }));
  // The refusal's error code is reported by socks-connected and repeated by connected, while the
  // close itself reports 0.
  EXPECT_EQ(log.lines, (Lines{"Closed>Opened", "Opened>Connecting", "Connecting>Connected", "socks-connected 10061",
                              "connected 10061", "Connected>Closed", "closed 0"}));
}

TEST(SocksNegotiation, LineModeStandsAsideWhileNegotiating) {
  ScriptedProxy proxy;
  ProxyClient c(proxy);
  Lines lines;
  // Line mode is switched on before the negotiation, so the negotiation replies must be read in
  // spite of it.
  c.client.SetLineMode(true);
  c.client.OnDataAvailable = RecordReads(c.client, lines);
  ASSERT_TRUE(ReachConnectRequest(proxy, c.client));
  // A bound name with a line end in it, and lines behind the reply.
  proxy.Reply(Bytes({5, 0, 0, 3, 4}) + "a\r\nb" + Bytes({0, 21}) + "L1\r\nL2");
  ASSERT_TRUE(WaitUntil([&] { return !lines.empty(); }));
  // This completes "L2", so the owner receives it as the second line.
  proxy.Reply("\r\n");
  ASSERT_TRUE(WaitUntil([&] { return lines.size() == 2; }));
  // The delivered lines keep their line ends.
  EXPECT_EQ(lines, (Lines{"L1\r\n", "L2\r\n"}));
}
