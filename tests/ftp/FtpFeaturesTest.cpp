// The server's features: FEAT after the log-in (inside TLS where the session
// is encrypted), OPTS UTF8 ON where UTF8 is offered, and listings with MLSD
// where it is offered, with LIST once the server refuses MLSD.

#include "ftp/ReplyParsing.h"
#include "tests/ftp/FtpTestClient.h"
#include "tests/support/FtpScripts.h"

using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// Builds a feature set in which only the listed members are set to true and the rest keep their
// default. An empty list gives the default set, which these tests read as offering nothing.
TFtpFeatures Offering(std::initializer_list<bool TFtpFeatures::*> offered) {
  TFtpFeatures features;
  for (bool TFtpFeatures::*feature : offered) features.*feature = true;
  return features;
}

// Joins the names of the offered features in a fixed order, so comparing two strings checks every
// flag at once and a failure shows readable names. For example, Mlsd and Utf8 give "MLSD, UTF8",
// and a set with nothing offered gives "".
std::string Describe(const TFtpFeatures& f) {
  std::string text;
  const std::pair<const char*, bool> all[] = {{"MLSD", f.Mlsd}, {"MLST", f.Mlst}, {"UTF8", f.Utf8},
                                              {"SIZE", f.Size}, {"MDTM", f.Mdtm}, {"REST STREAM", f.RestStream},
                                              {"EPSV", f.Epsv}};
  for (const auto& [name, on] : all)
    if (on) text += std::string(text.empty() ? "" : ", ") + name;
  return text;
}

// These two lines are compared byte for byte with the written listing file, so a test can tell
// whether MLSD or LIST produced it.
constexpr char kMlsdListing[] = "type=file;size=5;modify=20240314123000; a.txt\r\n";
constexpr char kListListing[] = "-rw-r--r--   1 owner    group           5 Mar 14 12:30 a.txt\r\n";

}  // namespace

// Each line is read on its own. The cases show the expected rules: MLST also implies MLSD, names
// match in any letter case, and runs of spaces count as one. A leading "211-" is accepted. A
// longer or shorter name, such as UTF8X or REST, offers nothing, and neither do the reply's own
// header and end lines.
TEST(FtpFeatures, EachLineOfTheAnswerToFeatIsReadByTheFeaturesName) {
  using F = TFtpFeatures;
  const struct {
    const char* line;
    TFtpFeatures offered;
  } cases[] = {
      {" MLST type*;size*;modify*;", Offering({&F::Mlst, &F::Mlsd})},
      {" MLSD", Offering({&F::Mlsd})},
      {" mlsd", Offering({&F::Mlsd})},
      {" UTF8", Offering({&F::Utf8})},
      {" SIZE", Offering({&F::Size})},
      {" MDTM", Offering({&F::Mdtm})},
      {" EPSV", Offering({&F::Epsv})},
      {" REST STREAM", Offering({&F::RestStream})},
      {" rest  stream", Offering({&F::RestStream})},
      {"211-UTF8", Offering({&F::Utf8})},  // each feature written as a continuation
      {"UTF8", Offering({&F::Utf8})},
      // Neither a feature named otherwise nor the reply's own lines offer anything.
      {" REST", {}},
      {" REST RANGE", {}},
      {" UTF8X", {}},
      {" MLSTX", {}},
      {" TVFS", {}},
      {"211-Features supported:", {}},
      {"211 End", {}},
      {"211-", {}},
      {"", {}},
      {"   ", {}},
  };
  // A fresh set for each case means the comparison checks exactly what one line adds, with nothing
  // carried over from an earlier case.
  for (const auto& c : cases) {
    TFtpFeatures features;
    ReadFeatureLine(c.line, features);
    // The line is printed in quotes so that the empty case and the all-space case can be told
    // apart in a failure.
    EXPECT_EQ(Describe(features), Describe(c.offered)) << '"' << c.line << '"';
  }
}

// Each case scripts the log-in with its own answer to FEAT. OPTS UTF8 ON is expected only where
// the answer offers UTF8, and PWD is expected next in every case.
TEST(FtpFeatures, AConnectAsksForTheFeaturesOnceLoggedInAndSwitchesUtf8OnWhereOffered) {
  using F = TFtpFeatures;
  const struct {
    const char* what;
    std::string answer;         // to FEAT
    const char* optsReply;      // to OPTS UTF8 ON; none: not sent
    TFtpFeatures offered;
  } cases[] = {
      {"a modern server", kModernFeatures, "200 Always in UTF8 mode",
       Offering({&F::Mlsd, &F::Mlst, &F::Utf8, &F::Size, &F::Mdtm})},
      {"pyftpdlib, which refuses the option",
       "211-Features supported:\r\n EPRT\r\n EPSV\r\n MDTM\r\n MFMT\r\n MLST type*;perm*;size*;modify*;\r\n"
       " REST STREAM\r\n SIZE\r\n TVFS\r\n UTF8\r\n211 End FEAT.\r\n",
       "501 Invalid argument.",
       Offering({&F::Mlsd, &F::Mlst, &F::Utf8, &F::Size, &F::Mdtm, &F::RestStream, &F::Epsv})},
      {"pure-ftpd, which refuses it otherwise", "211-Extensions supported:\r\n UTF8\r\n MLSD\r\n211 End.\r\n",
       "504 Unknown command", Offering({&F::Mlsd, &F::Utf8})},
      {"a server without UTF-8", "211-Extensions:\r\n SIZE\r\n211 End\r\n", nullptr, Offering({&F::Size})},
      {"a server without FEAT", "500 FEAT not understood\r\n", nullptr, {}},
      {"a server with FEAT that lists nothing", kNoFeatures, nullptr, {}},
      // A list in a refusal is no offer.
      {"a refusal with lines", "502-Not now:\r\n UTF8\r\n502 Later\r\n", nullptr, {}},
  };
  // Each case gets its own server and client, so features and replies never leak between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    ScriptLogIn(server, c.answer);
    // When no OPTS reply is given, the script goes straight from the log-in to PWD. A client that
    // sent OPTS anyway would then break the scripted order.
    if (c.optsReply) server.Expect("OPTS UTF8 ON").Reply(c.optsReply);
    server.Expect("PWD").Reply("257 \"/\"");
    server.Start();
    FtpTestClient client;
    client.UseServer(server.Port());
    ASSERT_TRUE(client->Connect()) << client->ErrorMessage();
    // The refusals 501 and 504 to OPTS must not leave an error message behind after a successful
    // connect.
    EXPECT_EQ(client->ErrorMessage(), "") << "a refusal here is no failure";
    EXPECT_EQ(Describe(client->Features()), Describe(c.offered));
    // The session goes on at once, with the next request's own reply.
    EXPECT_TRUE(client->Pwd());
    // "/" comes from the 257 reply to PWD. This shows the client read PWD's own reply and not a
    // line left over from FEAT or OPTS.
    EXPECT_EQ(client->DirResult(), "/");
    // WaitDone checks that the server received every scripted command in order.
    ASSERT_TRUE(server.WaitDone());
  }
}

TEST(FtpFeatures, AnEncryptedSessionAsksInsideTlsAfterProtection) {
  FakeFtpServer server;
  // The script fixes the order: AUTH TLS, the TLS handshake, USER and PASS, PBSZ 0 and PROT P, and
  // only then FEAT and OPTS. FEAT is therefore asked inside TLS, after protection is set.
  server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls().Expect("USER anna")
      .Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0").Reply("200 PBSZ=0")
      .Expect("PROT P").Reply("200 Protection level set to P").Expect("FEAT").Send(kModernFeatures)
      .Expect("OPTS UTF8 ON").Reply("200 Ok");
  server.Start();
  FtpTestClient client;
  client.UseServer(server.Port());
  // Explicit TLS is what makes the client open with AUTH TLS instead of USER.
  client->SetEncryption(TFtpEncryption::ftpTlsExplicit);
  ASSERT_TRUE(client->Connect()) << client->ErrorMessage();
  ASSERT_TRUE(server.WaitDone());
  // This holds because the server accepted PROT P.
  EXPECT_TRUE(client->DataEncrypted());
  EXPECT_TRUE(client->Features().Mlsd);
}

TEST(FtpFeatures, ANewSessionForgetsWhatTheLastOneOffered) {
  FakeFtpServer first, second;
  // The first session ends with QUIT, which the later Quit() call needs in order to match the
  // script.
  ScriptLogIn(first, kModernFeatures).Expect("OPTS UTF8 ON").Reply("200 Ok").Expect("QUIT").Reply("221 Bye");
  // The second server refuses FEAT with 500. If the client kept the first session's set, UTF8 and
  // the other features would still show up afterwards.
  ScriptLogIn(second, "500 What?\r\n");
  first.Start();
  second.Start();
  FtpTestClient client;
  client.UseServer(first.Port());
  ASSERT_TRUE(client->Connect());
  EXPECT_TRUE(client->Features().Utf8);
  ASSERT_TRUE(client->Quit());
  client.UseServer(second.Port());
  ASSERT_TRUE(client->Connect());
  EXPECT_EQ(Describe(client->Features()), "");
  ASSERT_TRUE(first.WaitDone());
  ASSERT_TRUE(second.WaitDone());
}

// --- Listings ----------------------------------------------------------------------

namespace {

// The fixture is parameterized by Mode, so every listing test runs the same scripts once in active
// mode and once in passive mode.
class FtpMlsd : public FtpFileSession, public ::testing::WithParamInterface<Mode> {
 protected:
  // Tests script the server before calling this, since Start comes first and then the client takes
  // the server's port and the mode from the parameter.
  void Connect() {
    server.Start();
    c.UseServer(server.Port());
    c->SetPassive(GetParam() == Mode::Passive);
    ASSERT_TRUE(c->Connect());
  }
  // Lists into the listing file; true when the request ended without an error.
  bool List() {
    // The host file name is cleared and the result goes to ftpdir.txt in the test folder, which
    // the tests then read back.
    c->SetHostFileName("");
    c->SetLocalFileName(Path("ftpdir.txt"));
    return c->Dir();
  }
};

}  // namespace

TEST_P(FtpMlsd, WhereOfferedAListingComesFromMlsd) {
  ScriptLogIn(server, kModernFeatures).Expect("OPTS UTF8 ON").Reply("200 Ok");
  // The kModernFeatures answer offers MLSD, so the listing is scripted with MLSD as its command.
  ScriptListing(server, kMlsdListing, GetParam(), "MLSD");
  Connect();
  EXPECT_TRUE(List()) << c->ErrorMessage();
  EXPECT_TRUE(c->ListedWithMlsd());
  EXPECT_EQ(Read("ftpdir.txt"), kMlsdListing);
  ASSERT_TRUE(server.WaitDone());
}

TEST_P(FtpMlsd, WhereNotOfferedAListingComesFromList) {
  // The FEAT answer offers only MDTM, so the listing is scripted with its default command instead
  // of MLSD.
  ScriptLogIn(server, "211-Extensions:\r\n MDTM\r\n211 End\r\n");
  ScriptListing(server, kListListing, GetParam());
  Connect();
  EXPECT_TRUE(List()) << c->ErrorMessage();
  EXPECT_FALSE(c->ListedWithMlsd());
  EXPECT_EQ(Read("ftpdir.txt"), kListListing);
  ASSERT_TRUE(server.WaitDone());
}

TEST_P(FtpMlsd, ARefusedMlsdListsWithListInTheSameRequestAndFromThenOn) {
  // Each of the four refusal codes gets its own server and client, so the fallback is checked for
  // every code from a fresh session.
  for (const char* refusal : {"500 Unknown command", "501 Not here", "502 Not implemented", "504 No"}) {
    SCOPED_TRACE(refusal);
    FakeFtpServer refusing;
    ScriptLogIn(refusing, kModernFeatures).Expect("OPTS UTF8 ON").Reply("200 Ok");
    // MLSD is refused after the data port is set up. The two LIST listings that follow serve the
    // retry inside the same Dir and the later second Dir.
    ScriptDataPort(refusing, GetParam()).Expect("MLSD").Reply(refusal);
    ScriptListing(refusing, kListListing, GetParam());
    ScriptListing(refusing, kListListing, GetParam());
    refusing.Start();
    FtpTestClient client;
    client.UseServer(refusing.Port());
    client->SetPassive(GetParam() == Mode::Passive);
    ASSERT_TRUE(client->Connect());
    // An older listing file is replaced, never mixed with what the refusal left.
    Write("ftpdir.txt", "older listing\r\n");
    client->SetHostFileName("");
    client->SetLocalFileName(Path("ftpdir.txt"));
    EXPECT_TRUE(client->Dir()) << client->ErrorMessage();
    EXPECT_FALSE(client->ListedWithMlsd());
    EXPECT_EQ(Read("ftpdir.txt"), kListListing);
    // The switch to LIST is recorded only in the log; the error message stays empty.
    EXPECT_TRUE(client.Logged("! MLSD refused: listing with LIST"));
    EXPECT_EQ(client->ErrorMessage(), "");
    // Only one end is reported for Dir, not one for the failed MLSD and another for LIST.
    EXPECT_EQ(client.events, (Lines{"connected 0", "done ConnectAsync 0", "done DirAsync 0"}))
        << "one request, one end";
    // Only the listing file is left in the folder, with no partial or temporary copy beside it.
    EXPECT_EQ(Entries(), Lines{"ftpdir.txt"});
    // The next listing asks LIST at once.
    EXPECT_TRUE(client->Dir());
    // This matches the second scripted LIST. A renewed MLSD attempt would break the script and
    // fail WaitDone.
    EXPECT_EQ(Read("ftpdir.txt"), kListListing);
    ASSERT_TRUE(refusing.WaitDone());
  }
}

// 550 is not one of the refusal codes, so it ends the request instead of switching to LIST.
TEST_P(FtpMlsd, AnotherFailureOfMlsdFailsTheListing) {
  ScriptLogIn(server, kModernFeatures).Expect("OPTS UTF8 ON").Reply("200 Ok");
  ScriptDataPort(server, GetParam()).Expect("MLSD").Reply("550 No such folder");
  Connect();
  EXPECT_FALSE(List());
  EXPECT_EQ(c.ends.back().kind, TFtpRequest::DirAsync);
  EXPECT_EQ(c.ends.back().error, 550);
  EXPECT_EQ(c->ErrorMessage(), "550 No such folder");
  EXPECT_EQ(Read("ftpdir.txt"), "<absent>");
  // The wait gives a LIST that might still be sent time to reach the server before its last
  // command is checked.
  peers::Settle(100);
  EXPECT_EQ(server.Commands().back(), "MLSD") << "no LIST after it";
  ASSERT_TRUE(server.WaitDone());
}

// The instances are named Active and Passive after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, FtpMlsd, ::testing::Values(Mode::Active, Mode::Passive),
                         [](const auto& info) { return info.param == Mode::Active ? "Active" : "Passive"; });
