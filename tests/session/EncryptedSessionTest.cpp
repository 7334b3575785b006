// Encrypted sessions without a window: each choice of a site's encryption,
// what the session shows of it, and the question about the server's
// certificate with each answer, against the scripted server and the real
// servers that speak TLS.

#include <algorithm>
#include <functional>

#include "platform/Messages.h"
#include "session/TrustedCertificates.h"
#include "tests/session/LoneSession.h"
#include "tests/support/EventWait.h"
#include "tests/support/FtpScripts.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/TlsFtpServers.h"

using peers::FakeFtpServer;
using peers::ServerIdentity;
using platform::CertificateAnswer;

namespace {

// True only when the server received this exact command. The whole recorded list is searched, so a
// command with other arguments or other spacing does not count.
bool Sent(const FakeFtpServer& server, const std::string& command) {
  const auto commands = server.Commands();
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Counts the lines that begin with the prefix. The notes are checked with this to be said exactly
// once, which a plain search for them would not prove.
std::size_t Count(const Lines& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// The two lists must have the same length and each line must begin with its matching prefix. An
// empty list of prefixes therefore demands that there are no lines at all, for example that no
// message was shown.
bool StartsWith(const Lines& lines, const Lines& prefixes) {
  if (lines.size() != prefixes.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].starts_with(prefixes[i])) return false;
  return true;
}

// AUTH TLS granted, the handshake, the log-in inside it, PBSZ and PROT.
FakeFtpServer& ExplicitLogIn(FakeFtpServer& server) {
  // USER comes only after StartTls, so a client that sent its log-in before the handshake would
  // break the script. The server is returned so that AfterLogIn can be chained on.
  return server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().Expect("USER anna")
      .Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0").Reply("200 Ok")
      .Expect("PROT P").Reply("200 Ok");
}

// The question for features, the rest of a connect with "Directory Listings"
// off, and the end of the session.
FakeFtpServer& AfterLogIn(FakeFtpServer& server) {
  // "Directory Listings" is off, so nothing follows PWD but QUIT. A script with a LIST here would
  // wait for a command that never comes.
  return server.Expect("FEAT").Reply("211 No extensions").Expect("PWD").Reply("257 \"/\"").Expect("QUIT")
      .Reply("221 Bye");
}

class EncryptedSession : public SessionLogic {
 protected:
  // Runs before each test's body, so the fixture's own session and any session a test makes for
  // itself see the same authority.
  void SetUp() override {
    // The test authority stands in for the system's, before the first handshake.
    peers::TestAuthorityFile();
    // This holds only for the fixture's own session; the tests that loop make a new LoneSession
    // for each case and switch this off themselves.
    lone.view.choices.DirectoryListings = false;
  }

  // The server is started first, since the connect goes to its port at once. The encryption is set
  // before Connect, which reads it for this connect.
  void ConnectWith(FakeFtpServer& server, TFtpEncryption encryption) {
    server.Start();
    lone.encryption = encryption;
    lone.Connect(server.Port());
  }

  LoneSession lone;
};

}  // namespace

// Each row gives the choice, the server's script, whether the session must end up connected, the
// status lines expected among the three connection ones, the beginnings of the messages shown, and
// a note that must be logged exactly once.
TEST_F(EncryptedSession, EachChoiceIsAskedOfTheServerAndARefusalEndsOrIsNotedAsTheChoiceWants) {
  using E = TFtpEncryption;
  // The reply 502 refuses AUTH TLS; what follows depends on the row's choice: the session goes on
  // plain or the connect ends.
  const auto refuseAuth = [](FakeFtpServer& s) {
    s.Reply("220 Plain only").Expect("AUTH TLS").Reply("502 Command not implemented");
  };
  const auto logIn = [](FakeFtpServer& s) {
    s.Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In");
  };
  struct Case {
    const char* what;
    E encryption;
    std::function<void(FakeFtpServer&)> script;
    // This also decides whether USER and PASS must reach the server and whether the tail from
    // AfterLogIn is added to the script.
    bool connected;
    Lines status;    // besides the connection's own
    Lines messages;  // their beginnings
    // An empty note is not checked.
    std::string note;
  };
  const Case cases[] = {
      {"plain", E::ftpPlain,
       [&](FakeFtpServer& s) {
         s.Reply("220 Ready");
         logIn(s);
       },
       true, {}, {}, ""},
      {"if offered, refused", E::ftpTlsIfOffered,
       [&](FakeFtpServer& s) {
         refuseAuth(s);
         logIn(s);
       },
       true, {"Connected, not encrypted"}, {}, "! The server does not offer TLS: the session goes on unencrypted"},
      {"if offered, data connections refused", E::ftpTlsIfOffered,
       [](FakeFtpServer& s) {
         // The control connection is encrypted, but PROT P is refused with 534. The session stays
         // connected and the status says that files are not encrypted.
         s.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().Expect("USER anna")
             .Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0").Reply("200 Ok")
             .Expect("PROT P").Reply("534 Refused");
       },
       true, {"Connected, files not encrypted"}, {},
       "! The server does not encrypt data connections: files and listings go unencrypted"},
      {"if offered, granted", E::ftpTlsIfOffered, [](FakeFtpServer& s) { ExplicitLogIn(s); }, true, {"Connected"}, {},
       "! TLS session: "},
      {"explicit, granted", E::ftpTlsExplicit, [](FakeFtpServer& s) { ExplicitLogIn(s); }, true, {}, {},
       "! TLS session: "},
      {"explicit, refused", E::ftpTlsExplicit, refuseAuth, false, {},
       {"Error =  (Encryption is required, but the server refused AUTH TLS: 502 Command not implemented)"}, ""},
      {"implicit, granted", E::ftpTlsImplicit,
       [&](FakeFtpServer& s) {
         // With implicit TLS the handshake comes before the greeting and no AUTH TLS is sent. PBSZ
         // and PROT still follow the log-in.
         s.StartTls().Reply("220 Ready");
         logIn(s);
         s.Expect("PBSZ 0").Reply("200 Ok").Expect("PROT P").Reply("200 Ok");
       },
       true, {}, {}, "! TLS session: "},
      {"implicit, a server without TLS", E::ftpTlsImplicit, [](FakeFtpServer& s) { s.Reply("220 Plain only"); },
       false, {}, {"Error =  (TLS handshake failed: "}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, questions and messages of an earlier case would count against this one.
    TestDialogs().Clear();
    FakeFtpServer server;
    c.script(server);
    // Only a connected session goes on to FEAT, PWD and QUIT. A failed connect ends before them,
    // so its script ends where the connect does.
    if (c.connected) AfterLogIn(server);
    // A fresh session for each case, so nothing of one case's connect carries over to the next.
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    server.Start();
    lone.encryption = c.encryption;
    lone.Connect(server.Port());
    EXPECT_EQ(lone.state.Connected, c.connected);
    // Taken before Quit, so that its last line is the connect's own and not one added by quitting.
    const Lines dialogue = lone.Dialogue();
    if (c.connected) lone.client.Quit();
    // The server must be done before its commands are checked, or the list of commands could still
    // grow.
    ASSERT_TRUE(server.WaitDone());

    // On the failing rows the log-in must not leave in clear text before the encryption that was
    // asked for.
    EXPECT_EQ(Sent(server, "USER anna"), c.connected) << "nothing of the log-in before the encryption asked for";
    EXPECT_EQ(Sent(server, "PASS secret"), c.connected);
    // Other status lines are filtered out. For example, "if offered, refused" keeps exactly
    // {"Connected, not encrypted"}, and "plain" keeps none.
    const Lines connectedStatus = {"Connected", "Connected, not encrypted", "Connected, files not encrypted"};
    Lines status;
    for (const std::string& s : lone.view.Of("status"))
      if (std::find(connectedStatus.begin(), connectedStatus.end(), s) != connectedStatus.end()) status.push_back(s);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(StartsWith(TestDialogs().Messages(), c.messages))
        << ::testing::PrintToString(TestDialogs().Messages());
    const Lines log = lone.view.Of("log");
    if (!c.note.empty()) EXPECT_EQ(Count(log, c.note), 1u) << "said once: " << c.note;
    if (c.connected) {
      // A connect that succeeds ends with the PWD request, since listings are off.
      EXPECT_EQ(dialogue.back(), "Done (request=PwdAsync  error code=0)");
    } else {
      // Each failing row ends the connect request itself with code 500.
      EXPECT_EQ(dialogue.back(), "Done (request=ConnectAsync  error code=500)");
      EXPECT_EQ(lone.state.LastErrorCode, 500);
      // The error view holds exactly one line, the client's own message.
      EXPECT_EQ(lone.view.Of("error"), Lines{lone.client.ErrorMessage()}) << "shown as every failure is";
    }
    // The password text appears on no log line in any of the rows.
    for (const std::string& line : log) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(EncryptedSession, ACertificateTheAuthoritiesDoNotVouchForIsAskedAboutAndCancelEndsTheConnect) {
  // Each kind of certificate the server can present is paired with the beginning of the reason
  // given in the question.
  const struct {
    ServerIdentity::Kind kind;
    const char* reason;  // its beginning
  } cases[] = {
      {ServerIdentity::Kind::SelfSigned, "self-signed certificate"},
      {ServerIdentity::Kind::OtherName, "made out to another name than 127.0.0.1"},
      {ServerIdentity::Kind::Expired, "expired on "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TestDialogs().Clear();
    ServerIdentity identity(c.kind);
    FakeFtpServer server;
    server.SetIdentity(identity);
    // The script ends after the handshake, since a cancelled question ends the connect before
    // USER.
    server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    server.Start();
    // The answer is queued before Connect, since the question is asked during the connect.
    TestDialogs().QueueCertificate(CertificateAnswer::Cancel);
    lone.encryption = TFtpEncryption::ftpTlsExplicit;
    lone.Connect(server.Port());
    ASSERT_TRUE(server.WaitDone());

    const auto asked = TestDialogs().CertificateQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Site, "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(asked[0].Fingerprint, identity.Fingerprint());
    EXPECT_TRUE(asked[0].Reason.starts_with(c.reason)) << asked[0].Reason;
    // Nothing was trusted before for this site, so the question is not about a changed
    // certificate.
    EXPECT_FALSE(asked[0].Changed);
    EXPECT_FALSE(asked[0].Subject.empty());
    EXPECT_FALSE(asked[0].Issuer.empty());
    EXPECT_TRUE(asked[0].NotBefore.ends_with(" UTC")) << asked[0].NotBefore;
    EXPECT_TRUE(asked[0].NotAfter.ends_with(" UTC")) << asked[0].NotAfter;
    EXPECT_FALSE(lone.state.Connected);
    EXPECT_FALSE(Sent(server, "USER anna"));
    EXPECT_TRUE(StartsWith(TestDialogs().Messages(),
                           {"Error =  (The server's certificate is not trusted: " + std::string(c.reason)}))
        << ::testing::PrintToString(TestDialogs().Messages());
    // Cancel stores nothing for the site in the trust file.
    EXPECT_FALSE(session::FindTrustedCertificate(lone.trustFile, "127.0.0.1", server.Port()));
  }

  // What the authorities vouch for is not asked about.
  TestDialogs().Clear();
  // This part uses the fixture's session and the server's default identity, which the test
  // authority from SetUp vouches for.
  FakeFtpServer server;
  AfterLogIn(ExplicitLogIn(server));
  ConnectWith(server, TFtpEncryption::ftpTlsExplicit);
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  ASSERT_TRUE(server.WaitDone());
  // History is empty: no question was asked and no message was shown.
  EXPECT_TRUE(TestDialogs().History().empty());
}

TEST_F(EncryptedSession, ACertificateTrustedThisTimeIsAskedAboutAgainAndOneTrustedFromNowOnIsKept) {
  // One self-signed identity is used for all three connects, so each connect presents the same
  // fingerprint.
  const ServerIdentity identity(ServerIdentity::Kind::SelfSigned);
  FakeFtpServer server;
  server.SetIdentity(identity);
  // Three connects to the same site.
  for (int session = 0; session < 3; ++session) {
    // Each script after the first waits for a further control connection, one for each later
    // connect.
    if (session > 0) server.AcceptControl();
    AfterLogIn(ExplicitLogIn(server));
  }
  server.Start();
  lone.encryption = TFtpEncryption::ftpTlsExplicit;

  // Trusting this time lets the connect go on but keeps nothing, as the check after Quit shows.
  TestDialogs().QueueCertificate(CertificateAnswer::TrustThisTime);
  lone.Connect(server.Port());
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  EXPECT_FALSE(session::FindTrustedCertificate(lone.trustFile, "127.0.0.1", server.Port()));

  // Trusting from now on stores the certificate for the host and port, with its fingerprint.
  TestDialogs().QueueCertificate(CertificateAnswer::TrustFromNowOn);
  lone.Connect(server.Port());
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  const auto kept = session::FindTrustedCertificate(lone.trustFile, "127.0.0.1", server.Port());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Fingerprint, identity.Fingerprint());

  // No answer is queued for this connect: the stored certificate matches, so no question is asked.
  lone.Connect(server.Port());
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(TestDialogs().CertificateQuestions().size(), 2u) << "the third connect asks nothing";
  EXPECT_TRUE(TestDialogs().Messages().empty());
}

TEST_F(EncryptedSession, ACertificateOtherThanTheOneTrustedBeforeIsAWarningAndGoesOnOnlyWhenAccepted) {
  // The authorities vouch for the server's certificate, but another one was trusted for the site.
  const ServerIdentity before(ServerIdentity::Kind::SelfSigned);
  FakeFtpServer server;
  // The first connect's script ends at the handshake, since it is cancelled; the next control
  // connection serves the second connect.
  server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().AcceptControl();
  AfterLogIn(ExplicitLogIn(server)).AcceptControl();
  AfterLogIn(ExplicitLogIn(server));
  // The self-signed certificate is only read from its file and stored as trusted for this site.
  // The server itself presents its default identity, which the authorities vouch for.
  const auto old = ReadCertificateFile(before.CertificateFile().toStdString());
  ASSERT_TRUE(old);
  ASSERT_TRUE(session::TrustCertificate(lone.trustFile, "127.0.0.1", server.Port(), *old));
  server.Start();
  lone.encryption = TFtpEncryption::ftpTlsExplicit;

  TestDialogs().QueueCertificate(CertificateAnswer::Cancel);
  lone.Connect(server.Port());
  EXPECT_FALSE(lone.state.Connected);
  EXPECT_FALSE(Sent(server, "USER anna"));
  // After Cancel the stored fingerprint is still the old one.
  EXPECT_EQ(session::FindTrustedCertificate(lone.trustFile, "127.0.0.1", server.Port())->Fingerprint,
            before.Fingerprint())
      << "cancelled: the certificate trusted before stays";

  TestDialogs().QueueCertificate(CertificateAnswer::TrustFromNowOn);
  lone.Connect(server.Port());
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  lone.Connect(server.Port());
  EXPECT_TRUE(lone.state.Connected);
  lone.client.Quit();
  ASSERT_TRUE(server.WaitDone());

  const auto asked = TestDialogs().CertificateQuestions();
  ASSERT_EQ(asked.size(), 2u) << "never accepted silently, and asked no more once accepted";
  for (const auto& question : asked) {
    EXPECT_TRUE(question.Changed);
    // The reason names the old certificate's subject and its SHA-256 fingerprint, so the user can
    // tell it apart from the one now offered.
    EXPECT_EQ(question.Reason, "the certificate differs from the one trusted before for this site (that one: " +
                                   old->Subject + ", SHA-256 " + before.Fingerprint() + ")");
    EXPECT_NE(question.Fingerprint, before.Fingerprint());
  }
  // Trusting from now on replaced the old entry with the certificate asked about.
  EXPECT_EQ(session::FindTrustedCertificate(lone.trustFile, "127.0.0.1", server.Port())->Fingerprint,
            asked[0].Fingerprint);
}

TEST_F(EncryptedSession, WhatTheUserOrTheServerDoesWhileTheQuestionIsOpenEndsTheConnectWhateverTheAnswer) {
  struct Case {
    const char* what;
    bool serverCloses;
    // Runs while the certificate question is still open.
    std::function<void(LoneSession&)> meanwhile;
  };
  const Case cases[] = {
      {"the user aborts", false, [](LoneSession& lone) { lone.client.Abort(); }},
      {"the server closes", true, [](LoneSession&) { peers::Settle(300); }},
      {"the program ends", false, [](LoneSession&) { platform::SetApplicationTerminated(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDialogs().Clear();
    const ServerIdentity identity(ServerIdentity::Kind::SelfSigned);
    FakeFtpServer server;
    server.SetIdentity(identity);
    server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
    // The server closes the control connection after the handshake. In this case, meanwhile only
    // settles, which gives the close time to arrive before the answer.
    if (c.serverCloses) server.CloseControl();
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    server.Start();
    // The callback runs before the answer is given. TrustThisTime is an answer that would
    // otherwise let the connect go on, so only what happened meanwhile can end it.
    TestDialogs().QueueCertificate(CertificateAnswer::TrustThisTime, [&] { c.meanwhile(lone); });
    lone.encryption = TFtpEncryption::ftpTlsExplicit;
    lone.Connect(server.Port());
    // The flag is reset at once, so the case where the program ends does not leak into the later
    // cases or tests.
    platform::SetApplicationTerminated(false);
    ASSERT_TRUE(server.WaitDone());

    EXPECT_EQ(TestDialogs().CertificateQuestions().size(), 1u);
    EXPECT_FALSE(lone.state.Connected);
    // Not only is the session not connected; the control connection is closed too.
    EXPECT_FALSE(lone.client.ControlConnected());
    EXPECT_FALSE(Sent(server, "USER anna"));
    ASSERT_FALSE(lone.Dialogue().empty());
    EXPECT_TRUE(lone.Dialogue().back().starts_with("Done (request=ConnectAsync  error code="));
    // The connect ends with some error code other than 0; which code it is depends on the case.
    EXPECT_FALSE(lone.Dialogue().back().ends_with("=0)"));
  }
}

// --- Real servers ------------------------------------------------------------------

class EncryptedSessionRealServer : public SessionLogic, public ::testing::WithParamInterface<peers::TlsFtpServerKind> {
};

TEST_P(EncryptedSessionRealServer, ConnectsAndListsEncryptedShowingTheTlsSessionOnceAndNoPassword) {
  // The authority is set before the server is made with its identity, so the handshake is vouched
  // for and History stays empty.
  peers::TestAuthorityFile();
  const ServerIdentity identity;
  const auto server = GetParam().make(identity);
  ASSERT_TRUE(server->Start());
  LoneSession lone;
  // Each kind of server says whether it speaks implicit TLS; all the others are reached with AUTH
  // TLS.
  lone.encryption = GetParam().implicit ? TFtpEncryption::ftpTlsImplicit : TFtpEncryption::ftpTlsExplicit;
  lone.Connect(server->Port(), server->UserName(), server->Password());

  EXPECT_TRUE(lone.state.Connected);
  EXPECT_EQ(lone.state.LastErrorCode, 0) << ::testing::PrintToString(lone.view.Of("error"));
  // The data connections were encrypted as well, which means PROT P was granted.
  EXPECT_TRUE(lone.client.DataEncrypted());
  const Lines log = lone.view.Of("log");
  // The prefix "TLSv1." matches a note for any TLS 1.x version, and the note must appear exactly
  // once.
  EXPECT_EQ(Count(log, "! TLS session: TLSv1."), 1u);
  // An anonymous log-in may need no password at all; any that is sent is masked.
  const std::string password = lone.client.PassWord();
  // An empty password would be found at position 0 of every line, so the check below only means
  // something when the password is not empty.
  ASSERT_FALSE(password.empty());
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    // The PASS line shows the masked form in place of the password.
    if (line.starts_with("> PASS ")) EXPECT_EQ(line, "> PASS " + lone.session.MaskedPassword);
  }
  // Listings were not switched off here, so the connect ends with a listing made over TLS.
  EXPECT_EQ(lone.Dialogue().back(), "Done (request=DirAsync  error code=0)") << "the folder listed over TLS";
  EXPECT_TRUE(TestDialogs().History().empty());
  lone.client.Quit();
}

// Each instance is named after its kind of server.
INSTANTIATE_TEST_SUITE_P(Peers, EncryptedSessionRealServer, ::testing::ValuesIn(peers::TlsFtpServerKinds()),
                         [](const auto& info) { return info.param.name; });
