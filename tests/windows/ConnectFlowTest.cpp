// Connecting from the login window: the request-done dispatcher runs the whole
// chain of requests nested inside the connect, against a scripted server and
// real ones, and reports every failure.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>

#include "SessionWindows.h"
#include "platform/Dialogs.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/FileText.h"
#include "tests/support/PortReservation.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VsftpdServer.h"

using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// Scripted one-line LIST replies: /pub holds a file whose name has spaces, and "/" holds the
// single folder "pub". ListingFile must end up equal to the root one, the last listing made.
constexpr char kPubListing[] = "-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt\r\n";
constexpr char kRootListing[] = "drwxr-xr-x   2 owner    group        4096 Jan  1  2024 pub\r\n";

class ConnectFlow : public SessionWindows {
 protected:
  // Every test that connects through here gets the abort watch, and TearDown turns any recorded
  // abort into a failure.
  void Connect(FakeFtpServer& server) {
    // Nothing here aborts a request, so an abort is a wait that gave up.
    login->FtpClient1->OnStateChange = [this](QObject*) {
      if (login->FtpClient1->State() == TFtpClientState::ftpStateAborting) timedOut = true;
    };
    ConnectTo(server);
  }
  // A successful connect with "Directory Listings" off: the dispatcher lists
  // nothing; only the connect's own listing of "/" runs, still in binary mode.
  void ConnectWithoutListings(FakeFtpServer& server) {
    // ScriptConnect queues the login and the connect's listing of "/" in one go, so the server
    // script ends after that single root listing.
    ScriptConnect(server, kRootListing);
    Connect(server);
  }

  // Checked after each test, so a blocking call that only returned through its time-out still
  // fails the test even when its own checks passed.
  void TearDown() override { EXPECT_FALSE(timedOut) << "a blocking call waited for the time-out"; }

  // The server refused with code and closed: the refusal is shown first, and
  // the connect's own listing, which may start before the close has arrived,
  // fails at once.
  void ExpectRefusedAndClosed(int code, const std::string& reply) {
    // Only the first message is compared exactly; any later ones depend on how far the listing got
    // before the close arrived.
    const Lines messages = TestDialogs().Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Error =  (" + reply + ")");
    Lines done;
    for (const std::string& line : Dialogue())
      if (line.starts_with("Done")) done.push_back(line);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.front(), "Done (request=ConnectAsync  error code=" + std::to_string(code) + ")");
    // Matching "=0)" catches only a success: "error code=0)" ends with it, "error code=10)" does
    // not.
    for (const std::string& line : done) EXPECT_FALSE(line.ends_with("=0)")) << line;
    EXPECT_FALSE(state.Connected);
    EXPECT_EQ(transfer->StatusBar1->PanelText(1), "Not Connected");
  }

  // Set by the state-change hook installed in Connect, and read in TearDown.
  bool timedOut = false;
};

// Dialogs whose message box runs something while it is shown, as a user's
// clicks would run inside its modal loop.
class DialogsWithUser : public platform::Dialogs {
 public:
  // Called from inside ShowMessage after the text is recorded, so the test's actions run while the
  // caller of the message box is still on the stack.
  std::function<void(const std::string& text)> whileShown;
  Lines messages;

  void ShowMessage(const std::string& text, const std::string&) override {
    messages.push_back(text);
    if (whileShown) whileShown(text);
  }
  // Any question or input box is a recorded failure here; the default answer lets the flow go on
  // so the rest of the test still reports.
  bool ConfirmYesNo(const std::string& text) override {
    ADD_FAILURE() << "unexpected question " << text;
    return false;
  }
  std::string InputBox(const std::string&, const std::string& prompt, const std::string&) override {
    ADD_FAILURE() << "unexpected input box " << prompt;
    return {};
  }
  platform::ExistingFileAnswer AskAboutExistingFile(const platform::ExistingFileQuestion& question) override {
    ADD_FAILURE() << "unexpected question " << question.text;
    return {};
  }
};

// The session's mode comes from the login window's box, and every listing uses it.
class ConnectFlowInEitherMode : public ConnectFlow, public ::testing::WithParamInterface<Mode> {};

}  // namespace

// Each Expect must match the next command the client sends, so the script below fixes the exact
// order of the chain.
TEST_P(ConnectFlowInEitherMode, ASuccessfulConnectRunsTheWholeChainInsideTheConnect) {
  FakeFtpServer server;
  ScriptLogIn(server)
      .Expect("CWD /pub")
      .Reply("250 Changed")
      .Expect("PWD")
      .Reply("257 \"/pub\"")
      .Expect("TYPE A")
      .Reply("200 Type A");
  // ScriptListing queues the data-channel command and the LIST for the given mode.
  ScriptListing(server, kPubListing, GetParam());
  // Then the connect lists "/" (after the directory change, the dispatcher lists once more).
  server.Expect("CWD /").Reply("250 Changed").Expect("PWD").Reply("257 \"/\"");
  ScriptListing(server, kRootListing, GetParam());
  ScriptListing(server, kRootListing, GetParam());
  // An initial directory puts CWD /pub before PWD; without one only PWD is sent, as in the later
  // scripted tests.
  login->InitialDirEdit->setText("/pub");
  // The box decides the data connection: passive sends EPSV, active sends PORT, and every listing
  // below follows it.
  login->PassiveCB->setChecked(GetParam() == Mode::Passive);
  Connect(server);
  // WaitDone returns once the whole script has been consumed, so every expected command was sent.
  ASSERT_TRUE(server.WaitDone());

  // Everything up to the first "CWD /" ran inside the blocking connect.
  const std::string data = GetParam() == Mode::Passive ? "> EPSV" : "> PORT";
  // The password shows masked in the dialogue. TYPE A appears once, before the /pub listing; the
  // two root listings send none.
  EXPECT_EQ(Dialogue(), (Lines{"> USER anna",
                               "> PASS ??????",
                               "> FEAT",
                               "Done (request=ConnectAsync  error code=0)",
                               "> CWD /pub",
                               "Done (request=CwdAsync  error code=0)",
                               "> PWD",
                               "Done (request=PwdAsync  error code=0)",
                               "> TYPE A",
                               "Done (request=TypeSetAsync  error code=0)",
                               data,
                               "> LIST",
                               "Done (request=DirAsync  error code=0)",
                               "> CWD /",
                               "Done (request=CwdAsync  error code=0)",
                               "> PWD",
                               "Done (request=PwdAsync  error code=0)",
                               data,
                               "> LIST",
                               "Done (request=DirAsync  error code=0)",
                               data,
                               "> LIST",
                               "Done (request=DirAsync  error code=0)"}));
  const Lines log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "Connecting to 127.0.0.1 ...");
  EXPECT_EQ(log[1], "< 220 Ready");
  EXPECT_EQ(log[2], "Connected") << "the session is connected once the server has greeted";
  // The saved listing is the root's, not /pub's, because the root was listed last.
  EXPECT_EQ(ListingFile(), kRootListing);

  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(state.LastErrorCode, 0);
  EXPECT_FALSE(state.ListingActive);
  EXPECT_TRUE(TestDialogs().Messages().empty());
  EXPECT_EQ(transfer->windowTitle(),
            QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  127.0.0.1"));
  EXPECT_EQ(transfer->StatusBar1->PanelText(1), "Connected");
  EXPECT_EQ(login->StatusBar1->PanelText(1), "Connected");
  // The host item must be both the first top-level item of the remote tree and the current one.
  ASSERT_NE(state.RemoteRoot, nullptr);
  EXPECT_EQ(transfer->RemoteTreeView->topLevelItem(0), state.RemoteRoot);
  EXPECT_EQ(transfer->RemoteTreeView->currentItem(), state.RemoteRoot);
  EXPECT_EQ(state.RemoteRoot->text(0), "127.0.0.1");
}

// The name generator gives readable test names, Active and Passive, instead of indexes.
INSTANTIATE_TEST_SUITE_P(Modes, ConnectFlowInEitherMode, ::testing::Values(Mode::Active, Mode::Passive),
                         [](const auto& info) { return info.param == Mode::Passive ? "Passive" : "Active"; });

TEST_F(ConnectFlow, WithoutDirectoryListingsTheDispatcherListsNothing) {
  // Another window is in front; the finished print-directory brings the transfer window forward.
  transfer->show();
  QWidget other;
  other.show();
  other.activateWindow();
  // Waiting until the other window is really active means an active transfer window afterwards can
  // only come from the connect.
  ASSERT_TRUE(peers::WaitUntil([&] { return QApplication::activeWindow() == &other; }));
  FakeFtpServer server;
  ConnectWithoutListings(server);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_TRUE(peers::WaitUntil([&] { return QApplication::activeWindow() == transfer.get(); }));
  // Eight commands: USER, PASS, FEAT, PWD, CWD /, PWD, PORT and LIST, the same as the dialogue
  // lines that start with ">".
  EXPECT_EQ(server.Commands().size(), 8u);
  EXPECT_EQ(
      Dialogue(),
      (Lines{"> USER anna", "> PASS ??????", "> FEAT", "Done (request=ConnectAsync  error code=0)", "> PWD",
             "Done (request=PwdAsync  error code=0)", "> CWD /", "Done (request=CwdAsync  error code=0)", "> PWD",
             "Done (request=PwdAsync  error code=0)", "> PORT", "> LIST", "Done (request=DirAsync  error code=0)"}));
  EXPECT_EQ(ListingFile(), kRootListing);
}

TEST_F(ConnectFlow, EachFailureIsLoggedRecordedAndShown) {
  // The print-directory fails; the connect's own listing fails with 550, which shows no message.
  const struct {
    const char* reply;
    std::uint16_t code;
    Lines messages;
  } cases[] = {
      {"421 Too many users", 421, {"Error =  (421 Too many users)"}},
      {"500 Unknown command", 500, {"Error =  (500 Unknown command)"}},
      {"501 Ratio", 501, {"Error =  (501 Ratio)"}},
      {"530 Not logged in", 530, {"Error =  (530 Not logged in)"}},
      {"550 No access", 550, {}},
      {"426 Broken", 426, {}},
  };
  // Cases differ only in the PWD reply. 550 and 426 show no box; the others show the reply inside
  // "Error =  (...)", with two spaces after the equals sign.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // The windows are rebuilt for each case, with the dialogs cleared in between, so each case
    // starts unconnected and counts only its own messages.
    DestroyWindows();
    TestDialogs().Clear();
    CreateWindows();
    FakeFtpServer server;
    ScriptLogIn(server)
        .Expect("PWD")
        .Reply(c.reply)
        .Expect("CWD /")
        .Reply("250 Changed")
        .Expect("PWD")
        .Reply("257 \"/\"")
        .ExpectPrefix("PORT ")
        .Reply("200 Port ok")
        .Expect("LIST")
        .Reply("550 Nothing here");
    login->AutoDirCB->setChecked(false);
    Connect(server);
    ASSERT_TRUE(server.WaitDone());
    EXPECT_EQ(TestDialogs().Messages(), c.messages);
    const Lines dialogue = Dialogue();
    // Thirteen lines. Indexes 0 to 3 are USER, PASS, FEAT and the connect's Done; 4 and 5 are PWD
    // and its Done. Then come CWD / (6 and 7), PWD (8 and 9), and PORT, LIST and the listing's
    // Done (10 to 12).
    ASSERT_EQ(dialogue.size(), 13u);
    EXPECT_EQ(dialogue[5], "Done (request=PwdAsync  error code=" + std::to_string(c.code) + ")");
    EXPECT_EQ(dialogue[12], "Done (request=DirAsync  error code=550)");
    EXPECT_TRUE(state.Connected);
    // The last failure stays recorded and shown.
    EXPECT_EQ(state.LastErrorCode, 550);
    // The listing's 550 replaces the earlier PWD code, both in the state and in the two places
    // that show it.
    EXPECT_EQ(transfer->StatusBar1->PanelText(3), "550 Nothing here");
    EXPECT_EQ(transfer->Edit1->text(), "550 Nothing here");
  }
}

TEST_F(ConnectFlow, ARefusedConnectionIsReportedAndNothingFollows) {
  // A reserved port with nothing accepting on it gives a refused connection without a server; when
  // Reserve fails it says why through error.
  peers::PortReservation closed;
  std::string error;
  ASSERT_TRUE(closed.Reserve(error)) << error;
  UseServer(closed.Port(), "anna", "secret");
  login->ConnectButClick();

  EXPECT_EQ(TestDialogs().Messages(), Lines{"Error: Could not connect to host. "});
  // The refused connect ends with just its own Done line: no command was sent and no further
  // request started.
  EXPECT_EQ(Dialogue(), Lines{"Done (request=ConnectAsync  error code=10061)"});
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(state.LastErrorCode, 10061);
  // The engine leaves the message of a connection never made empty.
  EXPECT_EQ(transfer->StatusBar1->PanelText(3).toStdString(), login->FtpClient1->ErrorMessage());
  EXPECT_EQ(transfer->Edit1->text().toStdString(), login->FtpClient1->ErrorMessage());
  // The remote tree still gets its host root item even though the connection was never made.
  ASSERT_NE(state.RemoteRoot, nullptr);
  EXPECT_EQ(state.RemoteRoot->text(0), "127.0.0.1");
}

TEST_F(ConnectFlow, ARefusedLoginIsReportedAndTheSessionStaysLoggedOut) {
  FakeFtpServer server;
  // After the refused PASS the connect still sends CWD /, PWD, TYPE A and two listings, each
  // stopped at its PORT; the server answers every one with 530.
  server.Reply("220 Ready")
      .Expect("USER anna")
      .Reply("331 Password")
      .Expect("PASS secret")
      .Reply("530 Login incorrect.");
  // The connect's listing of "/" meets the logged-out session.
  server.Expect("CWD /")
      .Reply("530 Please login")
      .Expect("PWD")
      .Reply("530 Please login")
      .Expect("TYPE A")
      .Reply("530 Please login")
      .ExpectPrefix("PORT ")
      .Reply("530 Please login")
      .ExpectPrefix("PORT ")
      .Reply("530 Please login");
  Connect(server);
  // Six messages in all: the connect and the CWD, PWD and TYPE A after it repeat the login's
  // reply, and each of the two listings shows its own "530 Please login".
  ASSERT_TRUE(server.WaitDone());

  // The message of a failure stays until a sequence (CONNECT, LIST) starts.
  EXPECT_EQ(TestDialogs().Messages(), (Lines{"Error =  (530 Login incorrect.)", "Error =  (530 Login incorrect.)",
                                             "Error =  (530 Login incorrect.)", "Error =  (530 Login incorrect.)",
                                             "Error =  (530 Please login)", "Error =  (530 Please login)"}));
  // Index 2, because no FEAT follows a refused PASS: USER, PASS, then the connect's Done.
  EXPECT_EQ(Dialogue()[2], "Done (request=ConnectAsync  error code=530)");
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(state.LastErrorCode, 530);
}

TEST_F(ConnectFlow, AWelcomeOf421ThatClosesEndsTheSession) {
  FakeFtpServer server;
  // CloseControl drops the control connection right after the 421 greeting.
  server.Reply("421 Too many connections").CloseControl();
  Connect(server);
  ASSERT_TRUE(server.WaitDone());
  ExpectRefusedAndClosed(421, "421 Too many connections");
}

TEST_F(ConnectFlow, ARefusedLoginThatClosesEndsTheSession) {
  FakeFtpServer server;
  server.Reply("220 Ready")
      .Expect("USER anna")
      .Reply("331 Password")
      .Expect("PASS secret")
      .Reply("530 Login incorrect.")
      .CloseControl();
  Connect(server);
  ASSERT_TRUE(server.WaitDone());
  ExpectRefusedAndClosed(530, "530 Login incorrect.");
}

// The script allows exactly one login and then a QUIT, so the second click on Connect must send
// nothing to the server.
TEST_F(ConnectFlow, ClicksAndClosesInsideTheNestedWaitsReachNothingDestroyed) {
  FakeFtpServer server;
  server.Reply("220 Ready")
      .Expect("USER anna")
      .Reply("331 Password")
      .Expect("PASS secret")
      .Reply("530 No.")
      .Expect("QUIT")
      .Reply("221 Bye")
      .CloseControl();
  server.Start();
  UseServer(server.Port(), "anna", "secret");
  auto dialogs = std::make_shared<DialogsWithUser>();
  // While the connect's failure is shown (the connect's wait still on the
  // stack): Connect again, Abort, and close both windows.
  dialogs->whileShown = [&](const std::string&) {
    login->ConnectBut->click();
    login->Button2->click();
    login->close();
    transfer->close();
  };
  const auto previous = platform::SetDialogs(dialogs);
  // The user presses Connect in the modal login window.
  transfer->show();
  // The zero-delay timer fires only after exec has entered the login window's modal loop, so the
  // click and everything it shows run nested inside that loop.
  QTimer::singleShot(0, login, [&] { login->ConnectBut->click(); });
  login->exec();
  // Restored once exec returns, so the test dialogs are back in place for the checks and later
  // tests.
  platform::SetDialogs(previous);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_FALSE(login->isVisible());
  EXPECT_FALSE(transfer->isVisible());

  EXPECT_EQ(dialogs->messages, Lines{"Error =  (530 No.)"});
  const Lines log = Log();
  // A single "Connecting to" line shows the second click started nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Connecting to 127.0.0.1 ..."), 1) << "the second Connect is ignored";
  EXPECT_EQ(Dialogue(), (Lines{"> USER anna", "> PASS ??????", "Done (request=ConnectAsync  error code=530)", "> QUIT",
                               "Done (request=QuitAsync  error code=0)"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "Disconnected"), log.end());
  EXPECT_EQ(transfer->StatusBar1->PanelText(1), "Not Connected");
  ASSERT_NE(state.RemoteRoot, nullptr);
  // One top-level item, still the same root, shows that neither the extra click nor the closing
  // added or replaced the host item.
  EXPECT_EQ(transfer->RemoteTreeView->topLevelItemCount(), 1);
  EXPECT_EQ(transfer->RemoteTreeView->topLevelItem(0), state.RemoteRoot);
}

TEST_F(ConnectFlow, DestroyingTheWindowsDuringASessionReportsToNoWindow) {
  FakeFtpServer server;
  ConnectWithoutListings(server);
  ASSERT_TRUE(server.WaitDone());
  // The control connection must still be open, so destroying the windows really ends a live
  // session.
  ASSERT_TRUE(login->FtpClient1->ControlConnected());
  // The client closes its connection with the login window; the log is gone by then.
  DestroyWindows();
  // Settle lets the pending close and its reports run after the windows are gone.
  peers::Settle();
  EXPECT_NE(ReadFileText(profileFile).find("[LastUsed]"), std::string::npos) << "the profile list is saved";
}

// --- Real servers ------------------------------------------------------------------

namespace {

enum class Peer { Pyftpdlib, Vsftpd };

// Each parameter gets a fresh real server, started in SetUp; a failed start stops the test there.
class ConnectFlowRealServer : public ConnectFlow, public ::testing::WithParamInterface<Peer> {
 protected:
  void SetUp() override {
    if (GetParam() == Peer::Pyftpdlib)
      server = std::make_unique<peers::PyFtpdServer>();
    else
      server = std::make_unique<peers::VsftpdServer>();
    ASSERT_TRUE(server->Start());
  }
  // Held through the common RealFtpServer base, so both servers are driven through the same calls.
  std::unique_ptr<peers::RealFtpServer> server;
};

std::string PeerName(const ::testing::TestParamInfo<Peer>& info) {
  return info.param == Peer::Pyftpdlib ? "Pyftpdlib" : "Vsftpd";
}

}  // namespace

TEST_P(ConnectFlowRealServer, ConnectsListsAndListsAgainAfterAnUpload) {
  // The expected requests differ only in the login part; the same connect tail is appended to both
  // below.
  Lines requests;
  if (GetParam() == Peer::Pyftpdlib) {
    // With a user and an initial directory: CWD before PWD.
    ASSERT_TRUE(server->WriteFile("pub/read me.txt", "hello"));
    UseServer(server->Port(), server->UserName(), server->Password());
    login->InitialDirEdit->setText("/pub");
    requests = {"ConnectAsync", "CwdAsync", "PwdAsync", "TypeSetAsync", "DirAsync"};
  } else {
    // Anonymous with empty fields: "Anonymous" and a generated password, PWD alone.
    UseServer(server->Port(), "", "");
    requests = {"ConnectAsync", "PwdAsync", "TypeSetAsync", "DirAsync"};
  }
  login->ConnectButClick();
  // These four are the connect's change to "/", its PWD and the two listings of "/", as in the
  // scripted test.
  for (const char* more : {"CwdAsync", "PwdAsync", "DirAsync", "DirAsync"}) requests.push_back(more);

  Lines done;
  for (const std::string& line : Dialogue())
    if (line.starts_with("Done")) done.push_back(line);
  Lines expected;
  for (const auto& request : requests) expected.push_back("Done (request=" + request + "  error code=0)");
  EXPECT_EQ(done, expected);
  EXPECT_TRUE(TestDialogs().Messages().empty());
  EXPECT_TRUE(state.Connected);
  const std::string top = GetParam() == Peer::Pyftpdlib ? "pub" : "upload";
  // The name must be preceded by a space and end the line with CRLF, so only a whole entry
  // matches; "publish" would not match "pub".
  EXPECT_NE(ListingFile().find(" " + top + "\r\n"), std::string::npos) << ListingFile();
  if (GetParam() == Peer::Vsftpd) {
    EXPECT_EQ(Dialogue().front(), "> USER Anonymous");
  }

  // An upload with an empty queue lists the folder again; a download with one brings the window forward only.
  const QString local = driveC.filePath("up.txt");
  QFile file(local);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("uploaded\n");
  file.close();
  TFtpClient& client = *login->FtpClient1;
  client.SetHostDirName(server->WritableDir());
  client.Cwd();
  client.SetBinary(true);
  client.TypeSet();
  // Only lines added after this point are compared, which leaves out the connect and the CWD and
  // TYPE just sent.
  const std::size_t before = Dialogue().size();
  client.SetHostFileName("up.txt");
  client.SetLocalFileName("C:\\up.txt");
  // After the upload the client switches to TYPE A and lists the folder again; the download that
  // follows sends no listing.
  client.Put();
  // The listing forgot the file name.
  client.SetHostFileName("up.txt");
  client.SetLocalFileName("C:\\down.txt");
  client.Get();
  const Lines dialogue = Dialogue();
  // pyftpdlib offers MLSD, vsftpd does not.
  const std::string list = GetParam() == Peer::Pyftpdlib ? "> MLSD" : "> LIST";
  EXPECT_EQ(
      Lines(dialogue.begin() + before, dialogue.end()),
      (Lines{"> PORT", "> STOR up.txt", "Done (request=PutAsync  error code=0)", "> TYPE A",
             "Done (request=TypeSetAsync  error code=0)", "> PORT", list, "Done (request=DirAsync  error code=0)",
             "> PORT", "> RETR up.txt", "Done (request=GetAsync  error code=0)"}));
  EXPECT_NE(ListingFile().find(" up.txt\r\n"), std::string::npos) << ListingFile();
  EXPECT_TRUE(QFile::exists(driveC.filePath("down.txt")));
}

// Each server gets credentials it rejects: a wrong password for the pyftpdlib user, and for vsftpd
// the pair "anna"/"secret".
TEST_P(ConnectFlowRealServer, ARefusedLoginShowsTheServersReply) {
  if (GetParam() == Peer::Pyftpdlib)
    UseServer(server->Port(), server->UserName(), "wrong");
  else
    UseServer(server->Port(), "anna", "secret");
  login->ConnectButClick();
  const Lines messages = TestDialogs().Messages();
  ASSERT_FALSE(messages.empty());
  // Only the prefix is checked, because each server words its 530 reply its own way.
  EXPECT_TRUE(messages[0].starts_with("Error =  (530 ")) << messages[0];
  const Lines dialogue = Dialogue();
  const auto done =
      std::find_if(dialogue.begin(), dialogue.end(), [](const std::string& line) { return line.starts_with("Done"); });
  // The first Done line, whatever comes before it, must be the connect's with 530.
  ASSERT_NE(done, dialogue.end());
  EXPECT_EQ(*done, "Done (request=ConnectAsync  error code=530)");
  EXPECT_FALSE(state.Connected);
  EXPECT_NE(state.LastErrorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, ConnectFlowRealServer, ::testing::Values(Peer::Pyftpdlib, Peer::Vsftpd), PeerName);
