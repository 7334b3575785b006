// Requests that fail against a scripted server or a local fault: each ends at
// once, inside its blocking call, with one OnRequestDone, a code that is not
// success and a readable ErrorMessage, and no file the user had is lost.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>

#include "FtpTestClient.h"
#include "LocalFaults.h"
#include "tests/support/FakeFtpServer.h"

using peers::Closing;
using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

class FtpFailure : public FtpFileSession {};

constexpr std::uint16_t kClosedByServer = 10054;
const std::string kClosedText = "Connection closed by the server";
const std::string kResetText = "Connection reset by peer (Winsock error #10054)";

}  // namespace

TEST(FtpServerCloses, TheRequestThatRunsEndsAtOnce) {
  const auto logIn = [](FakeFtpServer& s) -> FakeFtpServer& {
    return s.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In");
  };
  struct Case {
    const char* what;
    std::function<void(FakeFtpServer&)> script;
    bool get;  // else the connect is the request
    std::string done;
    std::string message;
    // A command of ours crosses the server's close, which may answer it with a reset.
    bool crosses;
  } cases[] = {
      {"right after its welcome", [](FakeFtpServer& s) { s.Reply("220 Ready").CloseControl(); }, false,
       "done ConnectAsync 10054", kClosedText, true},
      {"after a 421", [](FakeFtpServer& s) { s.Reply("421 Too many users").CloseControl(); }, false,
       "done ConnectAsync 421", "421 Too many users", false},
      {"after a 150",
       [&](FakeFtpServer& s) {
         logIn(s).ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply("150 Opening")
             .CloseControl();
       },
       true, "done GetAsync 10054", kClosedText, false},
      {"as the next step is sent",
       [&](FakeFtpServer& s) { logIn(s).ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").CloseControl(); },
       true, "done GetAsync 10054", kClosedText, true},
  };
  QTemporaryDir dir;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFtpServer server;
    k.script(server);
    server.Start();
    FtpTestClient c;
    c.UseServer(server.Port());
    bool succeeded = c->Connect();
    if (k.get) {
      ASSERT_TRUE(succeeded);
      c->SetHostFileName("f");
      c->SetLocalFileName(dir.filePath("f").toStdString());
      succeeded = c->Get();
    }
    EXPECT_FALSE(succeeded);
    ASSERT_GE(c.events.size(), 2u);
    const bool reset = k.crosses && c->ErrorMessage() == kResetText;
    EXPECT_EQ(c.events[c.events.size() - 2], reset ? "closed 10054" : "closed 0");
    EXPECT_EQ(c.events.back(), k.done);
    EXPECT_EQ(c->ErrorMessage(), reset ? kResetText : k.message);
    EXPECT_EQ(c->State(), TFtpClientState::ftpStateReady);
    EXPECT_FALSE(QFile::exists(dir.filePath("f")));
    ASSERT_TRUE(server.WaitDone());
  }
}

class FtpLostControl : public FtpFileSession, public ::testing::WithParamInterface<Closing> {};

TEST_P(FtpLostControl, ADownloadCutShortFailsWithTheConnectionsError) {
  const std::string data(100000, 'd');
  Session().Expect("RETR big").Reply("150 Opening").ConnectData().SendData(data).Pause(100).CloseControl(GetParam());
  Connect();
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  EXPECT_FALSE(c->Get());
  ASSERT_EQ(c.ends.size(), 2u);
  EXPECT_EQ(c.ends[1].error, kClosedByServer);
  EXPECT_EQ(c->ErrorMessage(), GetParam() == Closing::Reset ? kResetText : kClosedText);
  // A new file keeps what arrived, for a resume.
  EXPECT_EQ(Read("big"), data.substr(0, Read("big").size()));
  ASSERT_TRUE(server.WaitDone());
}

INSTANTIATE_TEST_SUITE_P(ClosedOrReset, FtpLostControl, ::testing::Values(Closing::Graceful, Closing::Reset),
                         [](const auto& info) { return info.param == Closing::Reset ? "Reset" : "Closed"; });

TEST_F(FtpFailure, AResetDataConnectionFailsWhateverTheServerReplies) {
  // The reset before the final reply, then after it.
  Session().Expect("RETR a").Reply("150 Opening").ConnectData().SendData("part").CloseData(Closing::Reset)
      .Pause(100).Reply("226 Transfer complete")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR b").Reply("150 Opening").ConnectData()
      .SendData("part").Reply("226 Transfer complete").Pause(100).CloseData(Closing::Reset);
  Connect();
  for (const char* name : {"a", "b"}) {
    SCOPED_TRACE(name);
    c->SetHostFileName(name);
    c->SetLocalFileName(Path(name));
    EXPECT_FALSE(c->Get());
    EXPECT_EQ(c.ends.back().error, kClosedByServer);
    EXPECT_EQ(c->ErrorMessage(), "Data connection: " + kResetText);
    EXPECT_EQ(c->LastResponse(), "226 Transfer complete");
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AServerThatAnswersQuitByClosingEndsItNormally) {
  LogIn().Expect("QUIT").CloseControl();
  Connect();
  EXPECT_TRUE(c->Quit());
  EXPECT_EQ(c.events.back(), "done QuitAsync 0");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AbortingACommandEndsItWith426) {
  LogIn().Expect("PWD");
  Connect();
  c->PwdAsync();
  ASSERT_TRUE(peers::WaitUntil([&] { return server.Commands().size() == 3; }));
  c->AbortAsync();
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.events.back(), "done PwdAsync 426");
  EXPECT_EQ(c->ErrorMessage(), "426 Operation aborted.");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AStepRefusedInsideASequenceEndsTheRequestAndTheSessionGoesOn) {
  server.Reply("220 Ready").Expect("PWD").Reply("257 \"/\"").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok")
      .Expect("PWD").Reply("257 \"/\"");
  server.Start();
  c.UseServer(server.Port(), "");
  EXPECT_FALSE(c->Connect());
  ASSERT_EQ(c.ends.size(), 1u);
  EXPECT_EQ(c.events.back(), "done ConnectAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "UserName emtpy");
  EXPECT_TRUE(c.Logged("! UserName emtpy"));
  EXPECT_TRUE(c->Pwd()) << "the session is open";

  c->SetHostFileName("f");
  c->SetLocalFileName("");
  EXPECT_FALSE(c->Get());
  ASSERT_EQ(c.ends.size(), 3u);
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "LocalFileName empty");
  EXPECT_TRUE(c->Pwd());
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ADataConnectionThatCannotBeOpenedOrAcceptedEndsTheRequest) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers check a type they meet for the first time through a pipe, "
                  "which they cannot open without a free descriptor";
#endif
  const std::string noDescriptor = "Too many open files (Winsock error #10024)";
  LogIn().Expect("TYPE I").Reply("200 Type set")
      .ExpectPrefix("PORT 127,0,0,1,").ConnectData().Pause(100).Reply("200 Port ok").Expect("RETR f")
      .Reply("150 Opening").Pause(100).Reply("425 Can't open data connection");
  server.Start();
  c.UseServer(server.Port());
  // No descriptor is left from the command named on: first for the data port
  // of the sequence's PORT, then for accepting the connection the server made
  // at the next PORT.
  std::unique_ptr<DescriptorsUsedUp> noneLeft;
  std::string exhaustAt = "TYPE I";
  c->OnCommand = [&](QObject*, std::string& cmd) {
    if (cmd == exhaustAt) noneLeft = std::make_unique<DescriptorsUsedUp>();
  };
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  c->ReceiveAsync();
  bool ended = c.WaitEnds(1);
  noneLeft.reset();
  ASSERT_TRUE(ended);
  EXPECT_EQ(c.events.back(), "done ReceiveAsync 10024");
  EXPECT_EQ(c->ErrorMessage(), "Cannot open a data port: " + noDescriptor);
  EXPECT_TRUE(c->ControlConnected());

  exhaustAt = "RETR f";
  c->GetAsync();
  ended = c.WaitEnds(2);
  noneLeft.reset();
  ASSERT_TRUE(ended);
  EXPECT_EQ(c.events.back(), "done GetAsync 10024");
  EXPECT_EQ(c->ErrorMessage(), "Cannot accept the data connection: " + noDescriptor);
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ADownloadIntoAFullDiskFailsAndKeepsWhatArrived) {
  // The last bytes cross the limit: by then the server has sent everything.
  Session().Expect("RETR big").Reply("150 Opening").ConnectData().SendData(std::string(16384, 'w')).CloseData()
      .Reply("226 Transfer complete");
  Connect();
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  {
    FileSizeLimit diskFull(16000);
    EXPECT_FALSE(c->Get());
  }
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "Error writing local file " + Path("big") + ": File too large");
  EXPECT_TRUE(c.Logged("! Error writing local file"));
  EXPECT_EQ(Read("big"), std::string(16000, 'w')) << "what arrived stays, for a resume";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AnExistingFileStaysAsItWasUntilItsReplacementIsComplete) {
  Session()
      // The data connection never comes.
      .Expect("RETR f").Reply("150 Opening").Pause(100).Reply("425 Can't open data connection")
      // Some data, then a refusal.
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply("150 Opening").ConnectData()
      .SendData("new but partial").CloseData().Reply("550 Gone meanwhile")
      // A complete copy replaces it.
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply("150 Opening").ConnectData()
      .SendData("whole new").CloseData().Reply("226 Transfer complete")
      // Stopped through OnProgress, which the server still calls complete.
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply("150 Opening").ConnectData()
      .SendData("cut").Pause(200).Reply("226 Transfer complete")
      // A resume the server refuses starts from byte 0, and the server drops the session after 150.
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("REST 9").Reply("451 No restart")
      .Expect("RETR f").Reply("150 Opening").ConnectData().SendData("newer").CloseData().CloseControl();
  Connect();
  Write("f", "precious");
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.ends.back().error, 425);
  EXPECT_EQ(Read("f"), "precious");
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.ends.back().error, 550);
  EXPECT_EQ(Read("f"), "precious");
  EXPECT_EQ(Entries(), (Lines{"f"})) << "no partial copy is left";
  EXPECT_TRUE(c->Get());
  EXPECT_EQ(Read("f"), "whole new");
  EXPECT_EQ(Entries(), (Lines{"f"}));
  c->OnProgress = [](QObject*, std::int64_t, bool& abort) { abort = true; };
  EXPECT_TRUE(c->Get()) << "the server's 226 ends it as a success";
  EXPECT_TRUE(c.Logged("! Abort requested"));
  EXPECT_EQ(Read("f"), "whole new");
  EXPECT_EQ(Entries(), (Lines{"f"}));
  c->OnProgress = nullptr;
  EXPECT_FALSE(c->RestGet());
  EXPECT_EQ(c.ends.back().error, kClosedByServer);
  EXPECT_EQ(Read("f"), "whole new");
  EXPECT_EQ(Entries(), (Lines{"f"}));
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ANewFileKeepsWhatArrivedAndGoesWhenNothingDid) {
  Session().Expect("RETR a").Reply("150 Opening").ConnectData().SendData("first part").CloseData().Pause(100)
      .Reply("426 Connection closed; transfer aborted")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR b").Reply("150 Opening").Pause(100)
      .Reply("425 Can't open data connection");
  Connect();
  for (const char* name : {"a", "b"}) {
    c->SetHostFileName(name);
    c->SetLocalFileName(Path(name));
    EXPECT_FALSE(c->Get()) << name;
  }
  EXPECT_EQ(Read("a"), "first part");
  EXPECT_EQ(Entries(), (Lines{"a"}));
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ASizeAnnouncedIn150IsNoLimitAndMemoryStaysFlat) {
  std::string data(32 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 4096);
  Session().Expect("RETR big").Reply("150 Opening BINARY mode data connection for big (1000 bytes)")
      .ConnectData().SendData(data).CloseData().Reply("226 Transfer complete");
  Connect();
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
  EXPECT_TRUE(Read("big") == data) << "all of it is saved";
  ASSERT_TRUE(server.WaitDone());
}
