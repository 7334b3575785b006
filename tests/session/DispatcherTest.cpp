// The request-done dispatcher without a window: the chain of requests that a
// connect runs as the user's choices ask, how each failure is recorded, shown
// and reported, where a transfer outside a run ends, and a folder's listing.

#include <QDir>

#include <memory>

#include "tests/session/LoneSession.h"
#include "tests/support/FileText.h"
#include "tests/support/FtpScripts.h"
#include "tests/support/PortReservation.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"

using peers::FakeFtpServer;

namespace {

// A single LIST line that the fake server sends over the data connection; ftpdir.txt is compared
// with it byte for byte.
constexpr char kListing[] = "-rw-r--r--   1 owner    group           5 Mar 14 12:30 a.txt\r\n";
const std::string kTitle = "title Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  127.0.0.1";

// What the session showed besides the log.
Lines Shown(const testsupport::RecordingSessionView& view) {
  // Drops events that start with "log " and keeps the rest in order, so {"log x", "front"} gives
  // {"front"}.
  Lines shown;
  for (const std::string& event : view.Events)
    if (!event.starts_with("log ")) shown.push_back(event);
  return shown;
}

}  // namespace

TEST_F(SessionLogic, AConnectRunsTheChainThatTheUsersChoicesAsk) {
  // The log's lines for the log-in: the password shows masked, and every finished request adds a
  // Done line with its error code.
  const Lines logIn = {"> USER anna", "> PASS ??????", "> FEAT", "Done (request=ConnectAsync  error code=0)"};
  const Lines listing = {"> TYPE A", "Done (request=TypeSetAsync  error code=0)", "> PORT", "> LIST",
                         "Done (request=DirAsync  error code=0)"};
  const Lines pwd = {"> PWD", "Done (request=PwdAsync  error code=0)"};
  const Lines cwd = {"> CWD /pub", "Done (request=CwdAsync  error code=0)"};
  // Each case's expected dialogue is its parts joined in order. A CWD appears only with an initial
  // folder, and TYPE A, PORT and LIST appear only when listings are chosen.
  const struct {
    const char* what;
    std::string initialDir;
    bool listings;
    std::vector<Lines> dialogue;
  } cases[] = {
      {"where the server starts, listed", "", true, {logIn, pwd, listing}},
      {"where the server starts, not listed", "", false, {logIn, pwd}},
      {"in the initial folder, listed", "/pub", true, {logIn, cwd, pwd, listing}},
      {"in the initial folder, not listed", "/pub", false, {logIn, cwd, pwd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    ScriptLogIn(server);
    if (!c.initialDir.empty()) server.Expect("CWD " + c.initialDir).Reply("250 Changed");
    server.Expect("PWD").Reply("257 \"/pub\"");
    if (c.listings) ScriptListing(server.Expect("TYPE A").Reply("200 Type A"), kListing);
    server.Start();
    // Removed first, so a listing left over from an earlier case cannot pass the "<missing>"
    // check.
    QFile::remove(QString::fromStdString(LocalPath("ftpdir.txt")));
    LoneSession lone;
    lone.view.choices.DirectoryListings = c.listings;
    lone.Connect(server.Port(), "anna", "secret", c.initialDir);
    ASSERT_TRUE(server.WaitDone());

    Lines expected;
    for (const Lines& part : c.dialogue) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(lone.Dialogue(), expected);
    // The window comes forward once the chain is through: after the listing, or instead of it.
    EXPECT_EQ(Shown(lone.view), (Lines{"connected yes", kTitle, "cursor", "front"}));
    EXPECT_TRUE(lone.state.Connected);
    EXPECT_EQ(lone.state.LastErrorCode, 0);
    EXPECT_EQ(ReadFileText(LocalPath("ftpdir.txt")), c.listings ? kListing : "<missing>");
    // The LIST runs after TYPE A, so a listing leaves the client in text mode; with no listing it
    // stays binary.
    EXPECT_EQ(lone.client.Binary(), !c.listings) << "a listing leaves text mode";
    EXPECT_TRUE(TestDialogs().History().empty());
  }
}

TEST_F(SessionLogic, EachFailureIsRecordedShownAndReportedAsItsCodeAsks) {
  // The initial folder's change fails; the chain goes on to PWD all the same.
  const struct {
    const char* reply;
    std::uint16_t code;
    Lines messages;
  } cases[] = {
      {"550 No such folder", 550, {}},
      {"426 Broken", 426, {}},
      {"421 Too many users", 421, {"Error =  (421 Too many users)"}},
      {"500 Unknown command", 500, {"Error =  (500 Unknown command)"}},
      {"501 Ratio", 501, {"Error =  (501 Ratio)"}},
      {"530 Not logged in", 530, {"Error =  (530 Not logged in)"}},
      {"553 Not allowed", 553, {"Error =  (553 Not allowed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    TestDialogs().Clear();
    FakeFtpServer server;
    // Log-in, then a CWD /pub that gets the case's reply, then a PWD that succeeds. Each case
    // therefore tests one failing step in the middle of the chain.
    ScriptLogIn(server).Expect("CWD /pub").Reply(c.reply).Expect("PWD").Reply("257 \"/\"");
    server.Start();
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    lone.Connect(server.Port(), "anna", "secret", "/pub");
    ASSERT_TRUE(server.WaitDone());

    // Index 5 is the CWD's Done line: USER, PASS, FEAT and the log-in's Done take indices 0 to 3,
    // and "> CWD /pub" is at index 4.
    EXPECT_EQ(lone.Dialogue()[5], "Done (request=CwdAsync  error code=" + std::to_string(c.code) + ")");
    EXPECT_EQ(lone.Dialogue().back(), "Done (request=PwdAsync  error code=0)");
    // Every code shows the server's reply as the error, but only some also raise a message: 550
    // and 426 raise none.
    EXPECT_EQ(lone.view.Of("error"), Lines{c.reply});
    EXPECT_EQ(lone.state.LastErrorCode, c.code) << "recorded until something resets it";
    EXPECT_EQ(TestDialogs().Messages(), c.messages);
    EXPECT_TRUE(lone.state.Connected);
  }

  // A connection never made: its own message, and nothing follows.
  TestDialogs().Clear();
  peers::PortReservation closed;
  std::string error;
  ASSERT_TRUE(closed.Reserve(error)) << error;
  LoneSession lone;
  // The connect to the reserved port fails. Only the ConnectAsync Done line follows, no title is
  // shown, and Connected stays false.
  lone.Connect(closed.Port());
  EXPECT_EQ(lone.Dialogue(), Lines{"Done (request=ConnectAsync  error code=10061)"});
  EXPECT_EQ(lone.view.Of("error"), Lines{lone.client.ErrorMessage()});
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Error: Could not connect to host. "});
  EXPECT_EQ(lone.state.LastErrorCode, 10061);
  EXPECT_FALSE(lone.state.Connected);
  EXPECT_EQ(lone.view.Of("title"), Lines{});
}

TEST_F(SessionLogic, ATransferOutsideARunEndsInTheListingStepOrBringsTheWindowForward) {
  peers::PyFtpdServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.WriteFile("pub/down.txt", "down"));
  WriteFileText(LocalPath("up.txt"), "up");
  LoneSession lone;
  lone.view.choices.DirectoryListings = false;
  // Connected with listings off, so the setup's own chain adds no listing before the cases run.
  lone.Connect(server.Port(), server.UserName(), server.Password(), "/pub");
  ASSERT_TRUE(lone.state.Connected);

  const struct {
    const char* what;
    bool upload;
    bool listings;
    Lines dialogue;  // after the transfer's own end
    Lines shown;     // besides the log, after the transfer's start
  } cases[] = {
      {"an upload, listed", true, true,
       {"> TYPE A", "Done (request=TypeSetAsync  error code=0)", "> PORT", "> MLSD",
        "Done (request=DirAsync  error code=0)"},
       {"front"}},
      {"an upload, not listed", true, false, {}, {"front"}},
      {"a download", false, true, {}, {"front"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lone.view.choices.DirectoryListings = c.listings;
    // Reset every round, because a listing in an earlier case leaves the client in text mode.
    lone.client.SetBinary(true);
    // Cleared so that Shown holds only what this transfer caused.
    lone.view.Events.clear();
    lone.client.SetHostFileName(c.upload ? "up.txt" : "down.txt");
    lone.client.SetLocalFileName(c.upload ? "C:\\up.txt" : "C:\\down.txt");
    if (c.upload)
      lone.client.Put();
    else
      lone.client.Get();
    Lines dialogue = lone.Dialogue();
    const std::string done = c.upload ? "Done (request=PutAsync  error code=0)" : "Done (request=GetAsync  error code=0)";
    // Whatever follows the transfer's Done line is the chain it started. Only an upload with
    // listings chosen runs one, and against this server that listing uses MLSD rather than LIST.
    const auto end = std::find(dialogue.begin(), dialogue.end(), done);
    ASSERT_NE(end, dialogue.end());
    EXPECT_EQ(Lines(end + 1, dialogue.end()), c.dialogue);
    EXPECT_EQ(Shown(lone.view), c.shown);
  }
  EXPECT_EQ(ReadFileText(LocalPath("down.txt")), "down");
  EXPECT_EQ(ReadFileText(QDir(server.Root()).filePath("pub/up.txt").toStdString()), "up");
}

TEST_F(SessionLogic, AFolderIsListedIntoTheListingFileAndAFailureOnTheWaySaysSo) {
  const struct {
    const char* what;
    const char* cwdReply;
    const char* listReply;  // after 150 and the data; none: refused at once
    bool listed;
  } cases[] = {
      {"listed", "250 Changed", "226 Done", true},
      {"the folder refused", "550 No such folder", "226 Done", false},
      {"the listing refused", "250 Changed", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    ScriptLogIn(server).Expect("PWD").Reply("257 \"/\"");
    server.Expect("CWD /pub").Reply(c.cwdReply).Expect("PWD").Reply("257 \"/pub\"");
    // Only the 127,0,0,1 part of PORT is fixed, because the data port's two numbers change from
    // run to run.
    server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("LIST");
    // With no listReply, the LIST is refused with 550 and no data connection is opened.
    if (c.listReply)
      server.Reply("150 Here it comes").ConnectData().SendData(kListing).CloseData().Reply(c.listReply);
    else
      server.Reply("550 Not listed");
    server.Start();
    QFile::remove(QString::fromStdString(LocalPath("ftpdir.txt")));
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    lone.Connect(server.Port());

    // When the CWD is refused, PWD, PORT and LIST still run as scripted, yet ListFolder returns
    // false. ListingActive ends false in every case.
    EXPECT_EQ(lone.session.ListFolder("/pub"), c.listed);
    ASSERT_TRUE(server.WaitDone());
    EXPECT_FALSE(lone.state.ListingActive);
    if (c.listed) {
      EXPECT_EQ(ReadFileText(LocalPath("ftpdir.txt")), kListing);
    }
  }
}

TEST_F(SessionLogic, ALinkIsOpenedByChangingIntoIt) {
  using Target = session::FtpSession::LinkTarget;
  const struct {
    const char* what;
    const char* cwdReply;
    Target target;
    std::uint16_t recorded;  // LastErrorCode afterwards
    Lines messages;
  } cases[] = {
      {"a folder: changed into and listed", "250 Changed", Target::Folder, 0, {}},
      {"a file: the change refused, which is no failure", "550 Not a directory", Target::File, 0, {}},
      {"another failure is one", "530 Not logged in", Target::Failed, 530, {"Error =  (530 Not logged in)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDialogs().Clear();
    FakeFtpServer server;
    // The link's path is tried with CWD, and the reply to it decides the LinkTarget.
    ScriptLogIn(server).Expect("PWD").Reply("257 \"/\"").Expect("CWD /pub/link").Reply(c.cwdReply);
    // Unless it is a file, the chain goes on as for any folder.
    if (c.target != Target::File) {
      server.Expect("PWD").Reply("257 \"/pub/link\"");
      ScriptListing(server, kListing);
    }
    // Scripted before Start along with the rest, for the ordinary change of folder that this case
    // makes at its end.
    if (c.target == Target::File) server.Expect("CWD /gone").Reply("550 No such folder").Expect("PWD").Reply("257 \"/\"");
    server.Start();
    QFile::remove(QString::fromStdString(LocalPath("ftpdir.txt")));
    LoneSession lone;
    lone.view.choices.DirectoryListings = false;
    lone.Connect(server.Port());
    // Cleared after connecting, so the error check below sees only what OpenLink showed.
    lone.view.Events.clear();

    EXPECT_EQ(lone.session.OpenLink("/pub/link"), c.target);
    EXPECT_EQ(lone.state.LastErrorCode, c.recorded);
    EXPECT_EQ(TestDialogs().Messages(), c.messages);
    // An error is shown exactly when a code is recorded: none for the refused file, one for the
    // 530.
    EXPECT_EQ(lone.view.Of("error").empty(), c.recorded == 0);
    // A file leads to no listing, so ftpdir.txt stays absent; the folder case and the failed case
    // both list it.
    EXPECT_EQ(ReadFileText(LocalPath("ftpdir.txt")), c.target == Target::File ? "<missing>" : kListing);
    EXPECT_FALSE(lone.state.ListingActive);
    // The next change of folder is an ordinary one again: a refusal is a failure.
    if (c.target == Target::File) {
      // OpenLink's leniency does not carry over: a plain Cwd that gets 550 records the code.
      lone.client.SetHostDirName("/gone");
      lone.client.Cwd();
      EXPECT_EQ(lone.state.LastErrorCode, 550);
    }
    ASSERT_TRUE(server.WaitDone());
  }
}
