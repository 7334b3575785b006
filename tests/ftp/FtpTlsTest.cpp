// Encrypted sessions against the scripted server: explicit and implicit TLS,
// encrypted data connections in both modes, refusals before the password, the
// certificate question and what may happen while it waits, and hostile
// servers.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include "FtpTestClient.h"
#include "tests/support/TestCertificates.h"

using peers::Closing;
using peers::FakeFtpServer;
using peers::ServerIdentity;

namespace {

// Selects how FtpTlsModes scripts each data connection.
enum class Mode { Active, Passive };

// mt19937 seeded with seed fills n chars, each from one 32-bit draw. The same seed gives the same
// bytes. It returns std::string because Write, Read and the scripted server compare strings.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// True if any command the scripted server received starts with prefix. The tests use it to show
// that USER or PASS never went out.
bool Sent(const FakeFtpServer& server, const std::string& prefix) {
  const auto commands = server.Commands();
  return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return c.starts_with(prefix); });
}

// Counts client log lines with that prefix, for notes that must appear exactly once.
int CountLogged(const FtpTestClient& c, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(c.log.begin(), c.log.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// Explicit TLS: AUTH TLS, the handshake, USER and PASS inside it, PBSZ and
// PROT, then the question for features.
FakeFtpServer& ExplicitLogIn(FakeFtpServer& server) {
  // The handshake runs right after the 234 reply, and USER and PASS follow only inside it. PBSZ 0
  // and PROT P come before FEAT.
  return server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().Expect("USER anna")
      .Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0").Reply("200 PBSZ=0")
      .Expect("PROT P").Reply("200 Protection level set to P").Expect("FEAT").Reply("211 No extensions");
}

// ConnectWith starts the server, so a test builds the whole script before calling it.
class FtpTls : public FtpFileSession {
 protected:
  // Starts the script and connects with that encryption; the outcome is the test's.
  bool ConnectWith(TFtpEncryption encryption) {
    server.Start();
    c.UseServer(server.Port());
    // The encryption is chosen before the connect, which decides on AUTH TLS or an immediate
    // handshake.
    c->SetEncryption(encryption);
    return c->Connect();
  }
};

// Each test runs once per Mode, named Active or Passive by the instantiation below.
class FtpTlsModes : public FtpTls, public ::testing::WithParamInterface<Mode> {
 protected:
  // The data connection of the next transfer, made the mode's way and encrypted.
  FakeFtpServer& DataCommand(const std::string& command) {
    // In passive mode the client sends EPSV. The server answers with its passive port in the
    // "(|||port|)" form, then accepts the data connection and puts TLS on it.
    if (GetParam() == Mode::Passive) {
      const std::string epsv = "229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)";
      return server.Expect("EPSV").Reply(epsv).Expect(command).Reply("150 Opening").AcceptData().SecureData();
    }
    // In active mode the client announces a loopback PORT, and the server connects out before TLS
    // starts on the data.
    return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Ok").Expect(command).Reply("150 Opening")
        .ConnectData().SecureData();
  }
};

}  // namespace

TEST_P(FtpTlsModes, ExplicitSessionMovesFilesOverEncryptedDataConnectionsThatResumeItsSession) {
  const std::string download = RandomBytes(600 * 1024 + 5, 1), upload = RandomBytes(700 * 1024 + 3, 2);
  Write("up.bin", upload);
  ExplicitLogIn(server);
  // The script lists the transfers in the order the test makes them: Get, Put, Dir. The download's
  // end is shown by closing the data connection, then 226.
  DataCommand("RETR down.bin").SendData(download).CloseData().Reply("226 Done");
  // For the upload the server reads until the client closes the data connection.
  DataCommand("STOR up.bin").ReceiveDataUntilClosed().Reply("226 Done");
  DataCommand("LIST").SendData("-rw-r--r-- 1 ftp ftp 5 Jan 1 2024 a.txt\r\n").CloseData().Reply("226 Done");
  server.Expect("QUIT").Reply("221 Bye");
  // Set before connecting, so that every data connection of the session uses the mode.
  c->SetPassive(GetParam() == Mode::Passive);
  ASSERT_TRUE(ConnectWith(TFtpEncryption::ftpTlsExplicit)) << c->ErrorMessage();
  EXPECT_TRUE(c->SessionEncrypted());
  EXPECT_TRUE(c->DataEncrypted());

  c->SetHostFileName("down.bin");
  c->SetLocalFileName(Path("down.bin"));
  ASSERT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_TRUE(Read("down.bin") == download);
  c->SetHostFileName("up.bin");
  c->SetLocalFileName(Path("up.bin"));
  ASSERT_TRUE(c->Put()) << c->ErrorMessage();
  c->SetHostFileName("");
  c->SetLocalFileName(Path("list.txt"));
  ASSERT_TRUE(c->Dir()) << c->ErrorMessage();
  EXPECT_EQ(Read("list.txt"), "-rw-r--r-- 1 ftp ftp 5 Jan 1 2024 a.txt\r\n");
  ASSERT_TRUE(c->Quit());
  ASSERT_TRUE(server.WaitDone());
  // The upload arrives whole only if the client ended its data connection with TLS's close.
  EXPECT_TRUE(server.ReceivedData() == upload) << "the server read to TLS's close";
  // Each of the three data connections resumed the control connection's TLS session.
  EXPECT_EQ(server.DataSessionsResumed(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(CountLogged(c, "! TLS session: TLSv1."), 1) << "once per session";
  EXPECT_EQ(CountLogged(c, "! The data connection ended without TLS's close"), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpTlsModes, ::testing::Values(Mode::Active, Mode::Passive),
                         [](const auto& info) { return info.param == Mode::Active ? "Active" : "Passive"; });

// With implicit TLS the handshake comes first, before the 220. No AUTH TLS is sent.
TEST_F(FtpTls, ImplicitSessionShakesHandsBeforeTheWelcome) {
  server.StartTls().Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret")
      .Reply("230 In").Expect("PBSZ 0").Reply("200 Ok").Expect("PROT P").Reply("200 Ok").Expect("FEAT")
      .Reply("211 No extensions");
  ASSERT_TRUE(ConnectWith(TFtpEncryption::ftpTlsImplicit)) << c->ErrorMessage();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_TRUE(c->DataEncrypted());
  // The welcome, read through TLS, is logged like a plain one.
  EXPECT_TRUE(c.Logged("< 220 Ready"));
  EXPECT_EQ(CountLogged(c, "! TLS session: "), 1);
}

TEST_F(FtpTls, RefusalsOfEncryptionEndARequiringConnectBeforeThePasswordAndAreNotedOtherwise) {
  struct Case {
    std::string what;
    TFtpEncryption encryption;
    std::function<void(FakeFtpServer&)> script;
    bool connected;
    std::string error;  // ErrorMessage, or its start
    std::string note;   // a line of the log
  };
  // refuseAuth returns nothing because no case adds to it. refuseProt returns the server so the
  // "if offered" case can chain FEAT.
  const auto refuseAuth = [](FakeFtpServer& s) {
    s.Reply("220 Plain only").Expect("AUTH TLS").Reply("500 AUTH not understood");
  };
  const auto refuseProt = [](FakeFtpServer& s) -> FakeFtpServer& {
    return s.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().Expect("USER anna")
        .Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0").Reply("200 Ok")
        .Expect("PROT P").Reply("534 Data protection refused");
  };
  // Five cases: AUTH refused, required and if offered; a plain server with implicit TLS; PROT P
  // refused, required and if offered.
  const Case cases[] = {
      {"explicit TLS required, AUTH refused", TFtpEncryption::ftpTlsExplicit, refuseAuth, false,
       "Encryption is required, but the server refused AUTH TLS: 500 AUTH not understood", ""},
      {"TLS if offered, AUTH refused", TFtpEncryption::ftpTlsIfOffered,
       [&](FakeFtpServer& s) {
         // After AUTH is refused, the "if offered" case logs in unencrypted and goes on to FEAT.
         refuseAuth(s);
         s.Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("FEAT")
             .Reply("211 No extensions");
       },
       true, "", "! The server does not offer TLS: the session goes on unencrypted"},
      {"implicit TLS required, the server speaks plain text", TFtpEncryption::ftpTlsImplicit,
       [](FakeFtpServer& s) { s.Reply("220 Plain only"); }, false, "TLS handshake failed: ", ""},
      {"explicit TLS required, PROT P refused", TFtpEncryption::ftpTlsExplicit, refuseProt, false,
       "Encryption is required, but the server refused to encrypt the data connections: 534 Data protection refused",
       ""},
      {"TLS if offered, PROT P refused", TFtpEncryption::ftpTlsIfOffered,
       [&](FakeFtpServer& s) { refuseProt(s).Expect("FEAT").Reply("211 No extensions"); }, true, "",
       "! The server does not encrypt data connections: files and listings go unencrypted"},
  };
  // Each case gets its own server and client, so no script or log carries over.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFtpServer server;
    FtpTestClient c;
    k.script(server);
    server.Start();
    c.UseServer(server.Port());
    c->SetEncryption(k.encryption);
    EXPECT_EQ(c->Connect(), k.connected) << c->ErrorMessage();
    ASSERT_TRUE(server.WaitDone());
    // The error is checked as a prefix, so the handshake case only needs the start of its message.
    EXPECT_TRUE(c->ErrorMessage().starts_with(k.error)) << c->ErrorMessage();
    if (!k.note.empty()) {
      EXPECT_TRUE(c.Logged(k.note));
    }
    // No case ends with encrypted data connections. The "if offered" cases go on without PROT P.
    EXPECT_FALSE(c->DataEncrypted());
    EXPECT_EQ(c->ControlConnected(), k.connected) << "a refused session is ended, not left open in plain text";
    // Where PBSZ went out, PASS had already gone inside TLS, so the rule is checked only in the
    // other cases. There PASS was sent exactly when the connect succeeded.
    if (!Sent(server, "PBSZ")) {
      EXPECT_EQ(Sent(server, "PASS"), k.connected) << "no password before encryption";
    }
  }
}

// --- The server's certificate -------------------------------------------------

class FtpTlsCertificates : public FtpTls {
 protected:
  // The base SetUp checks the temporary folder first. Then the scripted server presents the
  // self-signed identity.
  void SetUp() override {
    FtpTls::SetUp();
    server.SetIdentity(identity);
  }
  // A session that gets as far as the certificate question.
  void ScriptUpToTheQuestion() { server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls(); }

  ServerIdentity identity{ServerIdentity::Kind::SelfSigned};
  // Every question the handler receives, in order.
  std::vector<TFtpCertificateQuestion> questions;
};

TEST_F(FtpTlsCertificates, ACertificateTheAuthoritiesDoNotVouchForIsRefusedUnlessTheHandlerTrustsIt) {
  ScriptUpToTheQuestion();
  server.Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0")
      .Reply("200 Ok").Expect("PROT P").Reply("200 Ok").Expect("FEAT").Reply("211 No extensions");
  // For a certificate with a problem, the handler is offered ftpTrustCancel. Answering
  // ftpTrustOnce lets the login go on.
  c->OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion& q, TFtpCertificateTrust& trust) {
    questions.push_back(q);
    EXPECT_EQ(trust, TFtpCertificateTrust::ftpTrustCancel) << "the default answer for a certificate with a problem";
    trust = TFtpCertificateTrust::ftpTrustOnce;
  };
  ASSERT_TRUE(ConnectWith(TFtpEncryption::ftpTlsExplicit)) << c->ErrorMessage();
  ASSERT_TRUE(server.WaitDone());
  ASSERT_EQ(questions.size(), 1u);
  // The question names the host and port asked about, the problem text, and the certificate's
  // fingerprint and subject.
  EXPECT_EQ(questions[0].HostName, "127.0.0.1");
  EXPECT_EQ(questions[0].Port, server.Port());
  EXPECT_EQ(questions[0].Problem, "self-signed certificate");
  EXPECT_EQ(questions[0].Certificate.Fingerprint, identity.Fingerprint());
  EXPECT_EQ(questions[0].Certificate.Subject, "O=Kavo tests, CN=127.0.0.1");
}

// With no OnCertificateCheck handler, the self-signed certificate is refused, and USER never goes
// out.
TEST_F(FtpTlsCertificates, WithoutAHandlerTheAuthoritiesDecide) {
  ScriptUpToTheQuestion();
  EXPECT_FALSE(ConnectWith(TFtpEncryption::ftpTlsExplicit));
  EXPECT_EQ(c->ErrorMessage(), "The server's certificate is not trusted: self-signed certificate");
  EXPECT_FALSE(c->ControlConnected());
  ASSERT_TRUE(server.WaitDone());
  EXPECT_FALSE(Sent(server, "USER"));
}

// A default ServerIdentity is vouched for by the test authority that FtpTestClient sets up. Even
// so, the handler is asked, with no problem and ftpTrustOnce offered.
TEST_F(FtpTlsCertificates, AVouchedForCertificateIsAskedAboutTooAndMayBeRefused) {
  ServerIdentity trusted;
  // A local server and client that shadow the fixture's, since this test needs the trusted
  // identity instead of the self-signed one SetUp installs.
  FakeFtpServer server;
  FtpTestClient c;
  server.SetIdentity(trusted);
  server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
  server.Start();
  c.UseServer(server.Port());
  c->SetEncryption(TFtpEncryption::ftpTlsExplicit);
  c->OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion& q, TFtpCertificateTrust& trust) {
    questions.push_back(q);
    EXPECT_EQ(trust, TFtpCertificateTrust::ftpTrustOnce);
    // The one who asks keeps the certificates trusted before, and another one for this site is news.
    trust = TFtpCertificateTrust::ftpTrustCancel;
  };
  EXPECT_FALSE(c->Connect());
  // Refusing ends the connect before any login command.
  EXPECT_EQ(c->ErrorMessage(), "The server's certificate was refused");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].Problem, "");
  ASSERT_TRUE(server.WaitDone());
  EXPECT_FALSE(Sent(server, "USER"));
}

TEST_F(FtpTlsCertificates, WhatEndsTheSessionWhileTheQuestionWaitsFailsTheConnectWhateverTheAnswer) {
  struct Case {
    std::string what;
    std::function<void(FakeFtpServer&)> script;  // after the handshake
    std::function<void(FtpTestClient&)> meanwhile;
    std::string error;
  };
  // The server closing and the user aborting must both fail the connect, even though the handler
  // finally answers ftpTrustAlways.
  const Case cases[] = {
      // Nothing of the server is read while the question waits; its close is seen after the answer.
      {"the server closes", [](FakeFtpServer& s) { s.CloseControl(); }, [](FtpTestClient&) {},
       "Connection closed by the server"},
      {"the user aborts", [](FakeFtpServer&) {}, [](FtpTestClient& c) { c->AbortAsync(); }, "426 Operation aborted."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFtpServer server;
    FtpTestClient c;
    server.SetIdentity(identity);
    server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
    k.script(server);
    server.Start();
    c.UseServer(server.Port());
    c->SetEncryption(TFtpEncryption::ftpTlsExplicit);
    // A one-second limit, while the handler takes 1400 ms.
    c->SetTimeout(1);
    // Settle runs the event loop, as a dialog would. Between the two waits, the case's action (an
    // abort or nothing) happens while the question is still open.
    c->OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion&, TFtpCertificateTrust& trust) {
      // A person looks at a dialog, in an event loop of its own, for longer than the time limit.
      peers::Settle(200);
      k.meanwhile(c);
      peers::Settle(1200);
      trust = TFtpCertificateTrust::ftpTrustAlways;
    };
    EXPECT_FALSE(c->Connect());
    EXPECT_EQ(c->ErrorMessage(), k.error);
    EXPECT_FALSE(c->ControlConnected());
    ASSERT_TRUE(server.WaitDone());
    EXPECT_FALSE(Sent(server, "USER"));
  }
}

// The handler takes 1500 ms against a one-second limit. The connect still succeeds, so the time
// spent waiting on the person does not count.
TEST_F(FtpTlsCertificates, TheTimeLimitStartsAgainOnceThePersonHasAnswered) {
  ScriptUpToTheQuestion();
  server.Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0")
      .Reply("200 Ok").Expect("PROT P").Reply("200 Ok").Expect("FEAT").Reply("211 No extensions");
  c->SetTimeout(1);
  c->OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion&, TFtpCertificateTrust& trust) {
    peers::Settle(1500);
    trust = TFtpCertificateTrust::ftpTrustOnce;
  };
  EXPECT_TRUE(ConnectWith(TFtpEncryption::ftpTlsExplicit)) << c->ErrorMessage();
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpTlsCertificates, TheComponentMayBeDestroyedWhileTheQuestionWaits) {
  ScriptUpToTheQuestion();
  server.Start();
  c.UseServer(server.Port());
  c->SetEncryption(TFtpEncryption::ftpTlsExplicit);
  c->OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion&, TFtpCertificateTrust& trust) {
    // The TFtpClient is destroyed from inside its own callback.
    c.client.reset();
    trust = TFtpCertificateTrust::ftpTrustOnce;
  };
  c->ConnectAsync();
  // Waits until the handler has run and cleared the client. Settle then lets any pending events
  // run with no client left.
  ASSERT_TRUE(peers::WaitUntil([&] { return !c.client; }));
  peers::Settle(100);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_FALSE(Sent(server, "USER"));
}

// --- Hostile servers -------------------------------------------------------------

TEST_F(FtpTls, ADataConnectionFromAServerWithAnotherCertificateFailsTheTransfer) {
  // A second identity, which the data connection presents instead of the control connection's.
  ServerIdentity other;
  ExplicitLogIn(server).Expect("EPSV")
      .Reply("229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)")
      .Expect("RETR f.bin").Reply("150 Opening").AcceptData().SecureData(&other).Pause(200).Reply("226 Done");
  c->SetPassive(true);
  ASSERT_TRUE(ConnectWith(TFtpEncryption::ftpTlsExplicit)) << c->ErrorMessage();
  c->SetHostFileName("f.bin");
  c->SetLocalFileName(Path("f.bin"));
  // The transfer fails with the mismatch message, and no local f.bin is created or left.
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c->ErrorMessage(), "Data connection: the server's certificate differs from the control connection's");
  EXPECT_EQ(Entries(), std::vector<std::string>{}) << "nothing of it is kept";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpTls, AGoAheadFollowedByBytesThatAreNoTlsEndsTheConnectAtOnce) {
  // A 234 followed later by plain text fails the handshake. A 234 with extra bytes in the same
  // send is caught before any handshake.
  const std::pair<std::string, std::function<void(FakeFtpServer&)>> cases[] = {
      {"TLS handshake failed: ", [](FakeFtpServer& s) { s.Reply("234 Go ahead").Pause(100).Send("hello\r\n"); }},
      {"The server sent more than its reply to AUTH TLS",
       [](FakeFtpServer& s) { s.Send("234 Go ahead\r\nhello\r\n"); }},
  };
  for (const auto& [error, script] : cases) {
    SCOPED_TRACE(error);
    FakeFtpServer server;
    FtpTestClient c;
    server.Reply("220 Ready").Expect("AUTH TLS");
    script(server);
    server.Start();
    c.UseServer(server.Port());
    c->SetEncryption(TFtpEncryption::ftpTlsExplicit);
    c->SetTimeout(20);
    // GetTickCount counts milliseconds. With a 20 s limit, finishing in under 10 s shows the
    // failure did not wait out the timeout.
    const std::uint32_t start = platform::GetTickCount();
    EXPECT_FALSE(c->Connect());
    EXPECT_LT(platform::GetTickCount() - start, 10000u) << "at once, not after the time limit";
    EXPECT_TRUE(c->ErrorMessage().starts_with(error)) << c->ErrorMessage();
    EXPECT_FALSE(c->ControlConnected());
    ASSERT_TRUE(server.WaitDone());
    EXPECT_FALSE(Sent(server, "USER"));
  }
}

TEST_F(FtpTls, AHandshakeThatStallsEndsAfterTheTimeLimit) {
  // After the 234, the server stays silent for 4000 ms. The one-second limit ends the connect with
  // "426 Timeout".
  server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").Pause(4000);
  c->SetTimeout(1);
  EXPECT_FALSE(ConnectWith(TFtpEncryption::ftpTlsExplicit));
  EXPECT_EQ(c->ErrorMessage(), "426 Timeout");
  EXPECT_FALSE(c->ControlConnected());
  EXPECT_FALSE(Sent(server, "USER"));
}

// After 100000 bytes the data connection is cut without TLS's close. The server's next move
// decides the outcome.
TEST_F(FtpTls, ADataStreamCutInTheMiddleIsDecidedByTheServersReplyAndKeepsTheLocalFile) {
  struct Case {
    std::string what;
    std::function<void(FakeFtpServer&)> after;  // the cut
    bool succeeds;
    std::string error;
  };
  const Case cases[] = {
      {"a failure reply", [](FakeFtpServer& s) { s.Pause(100).Reply("426 Connection closed; transfer aborted"); },
       false,
       "426 Connection closed; transfer aborted"},
      {"silence", [](FakeFtpServer& s) { s.Pause(3000); }, false, "426 Timeout"},
      // As on a plain connection: many servers end their data connections without TLS's close.
      {"the server's 226", [](FakeFtpServer& s) { s.Reply("226 Done"); }, true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFtpServer server;
    FtpTestClient c;
    ExplicitLogIn(server).Expect("EPSV")
        .Reply("229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)")
        .Expect("RETR f.bin").Reply("150 Opening").AcceptData().SecureData().SendData(RandomBytes(100000, 3))
        .CloseData(Closing::Cut);
    k.after(server);
    // The user's file exists before the download and must survive any failed one.
    Write("f.bin", "the file the user had");
    server.Start();
    c.UseServer(server.Port());
    c->SetEncryption(TFtpEncryption::ftpTlsExplicit);
    c->SetPassive(true);
    // With one second, the silence case times out well before the server's 3000 ms pause ends.
    c->SetTimeout(1);
    ASSERT_TRUE(c->Connect()) << c->ErrorMessage();
    c->SetHostFileName("f.bin");
    c->SetLocalFileName(Path("f.bin"));
    EXPECT_EQ(c->Get(), k.succeeds);
    EXPECT_EQ(c->ErrorMessage(), k.error);
    // Every case notes the missing close, including the one that succeeds.
    EXPECT_TRUE(c.Logged("! The data connection ended without TLS's close"));
    if (!k.succeeds) {
      EXPECT_EQ(Read("f.bin"), "the file the user had");
    }
    // Only f.bin is in the folder. No partial copy sits beside it.
    EXPECT_EQ(Entries(), std::vector<std::string>{"f.bin"}) << "no partial copy is left";
    // The longer wait covers the silence case's 3000 ms pause.
    ASSERT_TRUE(server.WaitDone(5000));
  }
}
