// TLS under the socket: the handshake driven by the socket's events, both
// directions through the send chain, the certificate check, failures, the
// end of an encrypted stream, and a session resumed by a second connection.
// The peer is the scripted server, speaking TLS with identities of the test
// authority.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/WSocket.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/TestCertificates.h"

using namespace nettest;
using peers::Closing;
using peers::FakeFtpServer;
using peers::ServerIdentity;

namespace {

// 256 KiB, used both as the socket's chunk size in the transfer tests and as the size of the stack
// buffer each read fills; the files are three blocks plus a remainder, so the last block is always
// partial.
constexpr int kBlock = 256 * 1024;

// The seed is fixed at 7, so every call with the same n gives the same bytes on every run; the
// cast keeps only the low eight bits of each 32-bit draw.
std::string RandomBytes(std::size_t n) {
  std::string bytes(n, '\0');
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// A client socket that starts TLS as soon as it is connected and records
// what happens: "tls 0", "closed 10053", and the bytes it reads.
struct TlsClient {
  // The socket is built with a null owner and the given chunk size; peerName is what StartTls
  // receives, and it is the name the certificate is judged against, which may differ from the
  // address Connect uses.
  explicit TlsClient(int chunkSize = TBuffer::kDefaultSize, std::string peerName = "127.0.0.1")
      : socket(nullptr, chunkSize), peer(std::move(peerName)) {
    // Whichever test of the process makes the first handshake, it trusts the test authority.
    peers::TestAuthorityFile();
    // TLS starts inside the connect event only on success, handing over the resume session, which
    // stays default-constructed unless a test assigns it before Connect.
    socket.OnSessionConnected = [this](QObject*, std::uint16_t error) {
      events.push_back("connected " + std::to_string(error));
      if (error == 0) socket.StartTls(peer, resume);
    };
    socket.OnTlsDone = [this](QObject*, std::uint16_t error) { events.push_back("tls " + std::to_string(error)); };
    // The TLS error text and the cut flag are captured at the moment of the close event, so the
    // tests compare them with the state the close was reported in.
    socket.OnSessionClosed = [this](QObject*, std::uint16_t error) {
      events.push_back("closed " + std::to_string(error));
      tlsErrorAtClose = socket.TlsError();
      streamCut = socket.TlsStreamCut();
    };
    // One read per event, at most kBlock bytes. A zero result adds nothing, and a would-block
    // result is not recorded; any other failure code is appended to readErrors.
    socket.OnDataAvailable = [this](QObject*, std::uint16_t) {
      char buffer[kBlock];
      const int n = socket.Receive(buffer, sizeof buffer);
      if (n > 0) data.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && socket.LastError() != platform::WSAEWOULDBLOCK) readErrors.push_back(socket.LastError());
    };
  }

  void Connect(std::uint16_t port) {
    socket.SetAddr("127.0.0.1");
    socket.SetPort(std::to_string(port));
    socket.Connect();
  }
  bool Saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
  ::testing::AssertionResult Await(const std::string& event, int timeoutMs = 5000) {
    // Waits until the event text has been recorded or the time-out passes (5000 ms by default); on
    // failure the message lists every event seen so far, in order.
    if (WaitUntil([&] { return Saw(event); }, timeoutMs)) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "no \"" << event << "\"; events:";
    for (const auto& e : events) failure << " \"" << e << "\"";
    return failure;
  }

  TWSocket socket;
  std::string peer;
  TTlsSession resume;
  std::vector<std::string> events;
  std::string data;
  std::vector<int> readErrors;
  std::string tlsErrorAtClose;
  bool streamCut = false;
};

// The script's control connection, plain and idle, for a test of its data connection.
void ConnectControl(TWSocket& control, FakeFtpServer& server) {
  // The control socket is declared in each test body, so it stays connected until that test
  // returns.
  control.SetAddr("127.0.0.1");
  control.SetPort(std::to_string(server.Port()));
  control.Connect();
}

}  // namespace

// The server upgrades at once, expects "HELLO" and answers "WORLD"; the identity object supplies
// the fingerprint the client's view must match.
TEST(WSocketTls, HandshakeThenLinesBothWaysAndTheSessionDescribed) {
  ServerIdentity identity;
  FakeFtpServer server;
  server.SetIdentity(identity);
  server.StartTls().Expect("HELLO").Reply("WORLD");
  server.Start();
  TlsClient client;
  client.Connect(server.Port());
  ASSERT_TRUE(client.Await("tls 0"));
  EXPECT_TRUE(client.socket.TlsActive());
  // Either protocol version passes; the test only requires that one of the two was negotiated.
  EXPECT_TRUE(client.socket.TlsVersion() == "TLSv1.3" || client.socket.TlsVersion() == "TLSv1.2")
      << client.socket.TlsVersion();
  EXPECT_FALSE(client.socket.TlsCipher().empty());
  EXPECT_EQ(client.socket.CertificateProblem(), "") << "the test authority vouches for it";
  const TTlsCertificate& certificate = client.socket.PeerCertificate();
  EXPECT_EQ(certificate.Fingerprint, identity.Fingerprint());
  EXPECT_EQ(certificate.Subject, "O=Kavo tests, CN=127.0.0.1");
  EXPECT_EQ(certificate.Issuer, "O=Kavo tests, CN=Kavo Test Authority");
  EXPECT_TRUE(certificate.NotBefore.ends_with(" UTC")) << certificate.NotBefore;
  EXPECT_LT(certificate.NotBefore, certificate.NotAfter);

  // Sent only after "tls 0", so it travels encrypted; the reply arrives with CR LF because the
  // server's Reply adds it.
  client.socket.SendString("HELLO\r\n");
  ASSERT_TRUE(WaitUntil([&] { return client.data == "WORLD\r\n"; })) << client.data;
  ASSERT_TRUE(server.WaitDone());
}

// Both handlers are replaced, so no events are recorded: StartTls and the send happen in the same
// callback, before the handshake can finish, and the server's script succeeds only if "EARLY"
// reaches it through TLS.
TEST(WSocketTls, SendsBeforeTheHandshakeEndsWaitAndGoOutEncrypted) {
  FakeFtpServer server;
  server.StartTls().Expect("EARLY");
  server.Start();
  TlsClient client;
  client.socket.OnTlsDone = nullptr;
  client.socket.OnSessionConnected = [&](QObject*, std::uint16_t) {
    client.socket.StartTls("127.0.0.1");
    client.socket.SendString("EARLY\r\n");
  };
  client.Connect(server.Port());
  ASSERT_TRUE(server.WaitDone());
}

// File of 3 × 262144 + 12345 = 798777 bytes: OnDataSent events that arrive after TLS is active
// send 262144, 262144, 262144, then 12345; the next one finds sent equal to the size and shuts the
// send side once.
TEST(WSocketTls, BlocksOfTheTransferSizeGoOutPacedByDataSentAndEndWithTlsClose) {
  const std::string file = RandomBytes(3 * kBlock + 12345);
  FakeFtpServer server;
  server.AcceptData().SecureData().ReceiveDataUntilClosed();
  const std::uint16_t port = server.PassivePort();
  server.Start();
  TWSocket control;
  ConnectControl(control, server);
  TlsClient client(kBlock);
  std::size_t sent = 0;
  bool shutDown = false;
  int sentEvents = 0;
  client.socket.OnDataSent = [&](QObject*, std::uint16_t) {
    ++sentEvents;
    // Events before the handshake completes are ignored, and so is every event after the shutdown.
    if (!client.socket.TlsActive() || shutDown) return;
    if (sent == file.size()) {
      client.socket.Shutdown(platform::SD_SEND);
      shutDown = true;
      return;
    }
    const int n = static_cast<int>(std::min<std::size_t>(kBlock, file.size() - sent));
    sent += static_cast<std::size_t>(n);
    // After sent has grown by n, data + sent − n is the start of this block.
    EXPECT_EQ(client.socket.Send(file.data() + sent - n, n), n);
  };
  client.Connect(port);
  ASSERT_TRUE(server.WaitDone(15000));
  EXPECT_TRUE(shutDown);
  EXPECT_EQ(server.ReceivedData().size(), file.size());
  EXPECT_TRUE(server.ReceivedData() == file) << "the server reads to TLS's close, every byte as sent";
}

// The server sends 3 × 262144 + 777 = 787209 bytes and ends with a graceful TLS close, which must
// surface as "closed 0" with no read errors, no TLS error and no cut flag.
TEST(WSocketTls, ALargeStreamArrivesWholeAndItsTlsCloseEndsItCleanly) {
  const std::string file = RandomBytes(3 * kBlock + 777);
  FakeFtpServer server;
  server.AcceptData().SecureData().SendData(file).CloseData(Closing::Graceful);
  const std::uint16_t port = server.PassivePort();
  server.Start();
  TWSocket control;
  ConnectControl(control, server);
  TlsClient client(kBlock);
  client.Connect(port);
  ASSERT_TRUE(client.Await("closed 0", 15000));
  EXPECT_EQ(client.data.size(), file.size());
  EXPECT_TRUE(client.data == file);
  EXPECT_TRUE(client.readErrors.empty());
  EXPECT_EQ(client.tlsErrorAtClose, "");
  EXPECT_FALSE(client.streamCut);
  ASSERT_TRUE(server.WaitDone());
}

// The server drops the connection without a TLS close: the client still reports "closed 0" and
// keeps the bytes, and only TlsStreamCut differs from a clean end.
TEST(WSocketTls, AStreamCutWithoutTlsCloseEndsAsAPlainOneDoesAndSaysSo) {
  FakeFtpServer server;
  server.StartTls().Reply("PART OF IT").CloseControl(Closing::Cut);
  server.Start();
  TlsClient client;
  client.Connect(server.Port());
  ASSERT_TRUE(client.Await("closed 0"));
  EXPECT_EQ(client.data, "PART OF IT\r\n");
  EXPECT_TRUE(client.readErrors.empty());
  EXPECT_EQ(client.tlsErrorAtClose, "");
  EXPECT_TRUE(client.streamCut) << "only this tells that it may have been cut short";
  ASSERT_TRUE(server.WaitDone());
}

TEST(WSocketTls, RecordsThatAreNoTlsAfterTheHandshakeEndTheConnectionWithTheReason) {
  FakeFtpServer server;
  // After a 50 ms pause, plain bytes are written beneath the TLS layer, so the client's next
  // record fails to decrypt.
  server.StartTls().Reply("FINE").Pause(50).SendPastTls("220 plain text\r\n");
  server.Start();
  TlsClient client;
  client.Connect(server.Port());
  ASSERT_TRUE(client.Await("closed 10053"));
  EXPECT_EQ(client.data, "FINE\r\n");
  ASSERT_FALSE(client.readErrors.empty());
  EXPECT_EQ(client.readErrors.front(), 10053) << "reads fail from then on";
  EXPECT_TRUE(client.tlsErrorAtClose.starts_with("TLS failed: ")) << client.tlsErrorAtClose;
  EXPECT_EQ(client.socket.State(), TSocketState::wsClosed);
  ASSERT_TRUE(server.WaitDone());
}

TEST(WSocketTls, CertificatesAreJudgedByTheAuthoritiesAndTheNameAndTheHandshakeGoesOn) {
  struct Case {
    ServerIdentity::Kind kind;
    std::string peerName;
    std::string problem;  // the start of it
  };
  // The handshake completes in every case; a bad certificate is only reported through
  // CertificateProblem, and the expected text is a prefix of that report.
  const Case cases[] = {
      {ServerIdentity::Kind::Trusted, "127.0.0.1", ""},
      {ServerIdentity::Kind::Trusted, "localhost", ""},
      {ServerIdentity::Kind::Trusted, "127.0.0.2", "made out to another name than 127.0.0.2"},
      {ServerIdentity::Kind::SelfSigned, "127.0.0.1", "self-signed certificate"},
      {ServerIdentity::Kind::OtherName, "127.0.0.1", "made out to another name than 127.0.0.1"},
      {ServerIdentity::Kind::OtherName, "other.example", ""},
      {ServerIdentity::Kind::Expired, "127.0.0.1", "expired on 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SCOPED_TRACE(c.peerName);
    ServerIdentity identity(c.kind);
    FakeFtpServer server;
    server.SetIdentity(identity);
    server.StartTls().Reply("OK");
    server.Start();
    TlsClient client(TBuffer::kDefaultSize, c.peerName);
    client.Connect(server.Port());
    ASSERT_TRUE(client.Await("tls 0"));
    // starts_with("") always holds, so the empty cases are checked again exactly on the next line.
    EXPECT_TRUE(client.socket.CertificateProblem().starts_with(c.problem)) << client.socket.CertificateProblem();
    if (c.problem.empty()) {
      EXPECT_EQ(client.socket.CertificateProblem(), "");
    }
    EXPECT_EQ(client.socket.PeerCertificate().Fingerprint, identity.Fingerprint());
    ASSERT_TRUE(WaitUntil([&] { return client.data == "OK\r\n"; }));
    ASSERT_TRUE(server.WaitDone());
  }
}

// Each script breaks the handshake a different way; the client must see exactly three events and
// nothing more afterwards.
TEST(WSocketTls, AHandshakeThatFailsEndsTheConnectionWithItsReason) {
  struct Case {
    std::string what;
    std::function<void(FakeFtpServer&)> script;
  };
  const Case cases[] = {
      {"bytes that are no TLS", [](FakeFtpServer& s) { s.Send("220 this is no TLS at all\r\n"); }},
      {"a close", [](FakeFtpServer& s) { s.AwaitClientBytes().CloseControl(); }},
      {"a reset", [](FakeFtpServer& s) { s.AwaitClientBytes().CloseControl(Closing::Reset); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    c.script(server);
    server.Start();
    TlsClient client;
    client.Connect(server.Port());
    ASSERT_TRUE(WaitUntil([&] { return client.events.size() == 3; })) << testing::PrintToString(client.events);
    EXPECT_EQ(client.events[0], "connected 0");
    EXPECT_TRUE(client.events[1].starts_with("tls 100")) << client.events[1];
    // substr(4) drops the "tls " prefix, so the close must carry the same code that the failed
    // handshake reported.
    EXPECT_EQ(client.events[2], "closed " + client.events[1].substr(4)) << "the close reports the same code";
    EXPECT_TRUE(client.tlsErrorAtClose.starts_with("TLS handshake failed: ")) << client.tlsErrorAtClose;
    EXPECT_TRUE(client.data.empty()) << "the handshake's bytes are never the owner's";
    // Gives a late fourth event 50 ms to show up before the count is checked again.
    Settle(50);
    EXPECT_EQ(client.events.size(), 3u);
    ASSERT_TRUE(server.WaitDone());
  }
}

// The control connection's session is taken after its first data and handed to a second socket
// before it connects; the server records per data session whether it was resumed.
TEST(WSocketTls, ASecondConnectionResumesTheFirstOnesSession) {
  FakeFtpServer server;
  server.StartTls().Reply("READY").AcceptData().SecureData().SendData("resumed").CloseData();
  const std::uint16_t port = server.PassivePort();
  server.Start();
  TlsClient control;
  control.Connect(server.Port());
  // The server's resumable form of the session comes with the first data after the handshake.
  ASSERT_TRUE(WaitUntil([&] { return control.data == "READY\r\n"; }));
  TlsClient data;
  data.resume = control.socket.TlsSession();
  // A null session here would mean the server's resumable form had not yet arrived.
  ASSERT_TRUE(data.resume != nullptr);
  data.Connect(port);
  ASSERT_TRUE(data.Await("tls 0"));
  EXPECT_TRUE(data.socket.TlsSessionReused());
  EXPECT_EQ(data.socket.PeerCertificate().Fingerprint, control.socket.PeerCertificate().Fingerprint)
      << "a resumed session knows the certificate it was made with";
  ASSERT_TRUE(data.Await("closed 0"));
  EXPECT_EQ(data.data, "resumed");
  ASSERT_TRUE(server.WaitDone());
  // One data session, and it was resumed.
  EXPECT_EQ(server.DataSessionsResumed(), std::vector<bool>{true});
}
