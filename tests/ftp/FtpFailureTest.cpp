// Requests that fail against a scripted server or a local fault: each ends at
// once, inside its blocking call, with one OnRequestDone, a code that is not
// success and a readable ErrorMessage, and no file the user had is lost.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <memory>
#include <utility>

#include "FtpTestClient.h"
#include "LocalFaults.h"
#include "tests/support/FakeFtpServer.h"

using peers::Closing;
using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

class FtpFailure : public FtpFileSession {};

// The end code for a lost control connection, whether closed or reset, as FtpLostControl checks.
// Only the message tells the two apart.
constexpr std::uint16_t kClosedByServer = 10054;
const std::string kClosedText = "Connection closed by the server";
const std::string kResetText = "Connection reset by peer (Winsock error #10054)";

}  // namespace

TEST(FtpServerCloses, TheRequestThatRunsEndsAtOnce) {
  // Returns the server by reference so that each case can chain its own steps after the login.
  const auto logIn = [](FakeFtpServer& s) -> FakeFtpServer& {
    return s.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
        .Expect("FEAT").Reply("211 No extensions");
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
         // After the 150 the control connection drops without a data connection, and Get ends with
         // the closed-by-server code.
         logIn(s).ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply("150 Opening")
             .CloseControl();
       },
       true, "done GetAsync 10054", kClosedText, false},
      {"as the next step is sent",
       [&](FakeFtpServer& s) { logIn(s).ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").CloseControl(); },
       true, "done GetAsync 10054", kClosedText, true},
  };
  // One directory serves all cases. Each case checks that its failed Get left no file f behind.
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
    // When our command crosses the close, the peer may answer with a reset instead. The message
    // decides which of the two outcomes is checked, because timing picks it.
    const bool reset = k.crosses && c->ErrorMessage() == kResetText;
    // The session closes first, then the request ends.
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
  // 100000 bytes arrive before the control connection goes, closed or reset as the parameter says.
  // The data connection itself is left open.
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
    // The server's 226 is still the last reply, yet the data connection's reset decides the
    // result.
    EXPECT_EQ(c->LastResponse(), "226 Transfer complete");
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AServerThatAnswersQuitByClosingEndsItNormally) {
  // The server closes instead of sending 221, and Quit still counts this as success.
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
  // Waiting until the server holds four commands (USER, PASS, FEAT, PWD) makes the abort land
  // while PWD awaits its reply.
  ASSERT_TRUE(peers::WaitUntil([&] { return server.Commands().size() == 4; }));
  c->AbortAsync();
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.events.back(), "done PwdAsync 426");
  // The 426 does not come from the server, whose script never answers PWD.
  EXPECT_EQ(c->ErrorMessage(), "426 Operation aborted.");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AStepRefusedInsideASequenceEndsTheRequestAndTheSessionGoesOn) {
  // With no user name, the server never sees USER. The script answers the Pwd that follows the
  // refused connect. It then expects a PORT from the Get, refused after that step, and another
  // PWD.
  server.Reply("220 Ready").Expect("PWD").Reply("257 \"/\"").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok")
      .Expect("PWD").Reply("257 \"/\"");
  server.Start();
  // The empty second argument leaves the user name empty, which the message checked below shows.
  c.UseServer(server.Port(), "");
  // Connect fails because the login step is refused, yet the control connection opened by then
  // stays up.
  EXPECT_FALSE(c->Connect());
  ASSERT_EQ(c.ends.size(), 1u);
  EXPECT_EQ(c.events.back(), "done ConnectAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "UserName emtpy");
  EXPECT_TRUE(c.Logged("! UserName emtpy"));
  EXPECT_TRUE(c->Pwd()) << "the session is open";

  c->SetHostFileName("f");
  c->SetLocalFileName("");
  // The empty local name is caught after PORT was sent. The request ends with 500 and the session
  // goes on.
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
  // The server opens the data connection right after PORT, before its 200. When the client's
  // accept fails, the server has already connected.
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
  // The descriptors are given back right after the wait, whatever it returned, so the checks and
  // the next request run with descriptors free.
  bool ended = c.WaitEnds(1);
  noneLeft.reset();
  ASSERT_TRUE(ended);
  EXPECT_EQ(c.events.back(), "done ReceiveAsync 10024");
  EXPECT_EQ(c->ErrorMessage(), "Cannot open a data port: " + noDescriptor);
  // Only the request fails; the control connection stays open.
  EXPECT_TRUE(c->ControlConnected());

  // This time PORT succeeds. Exhausting at RETR makes accepting the server's data connection fail.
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
    // The limit lies 384 bytes below the 16384 sent, and it lifts when the block ends.
    FileSizeLimit diskFull(16000);
    EXPECT_FALSE(c->Get());
  }
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "Error writing local file " + Path("big") + ": File too large");
  EXPECT_TRUE(c.Logged("! Error writing local file"));
  // The 16000 bytes written before the limit stay in the file.
  EXPECT_EQ(Read("big"), std::string(16000, 'w')) << "what arrived stays, for a resume";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AnExistingFileStaysAsItWasUntilItsReplacementIsComplete) {
  // The download goes to a separate copy, and the existing file is replaced only by a complete
  // one. A 425 without data, partial data with a 550, and a transfer stopped by OnProgress all
  // leave f as it was.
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
  // Setting abort on the first progress call stops the transfer.
  c->OnProgress = [](QObject*, std::int64_t, bool& abort) { abort = true; };
  // The server's 226 makes the request a success, but the stopped copy does not replace f.
  EXPECT_TRUE(c->Get()) << "the server's 226 ends it as a success";
  EXPECT_TRUE(c.Logged("! Abort requested"));
  EXPECT_EQ(Read("f"), "whole new");
  EXPECT_EQ(Entries(), (Lines{"f"}));
  // The handler is cleared so that the resume below runs to its end.
  c->OnProgress = nullptr;
  EXPECT_FALSE(c->RestGet());
  EXPECT_EQ(c.ends.back().error, kClosedByServer);
  EXPECT_EQ(Read("f"), "whole new");
  EXPECT_EQ(Entries(), (Lines{"f"}));
  ASSERT_TRUE(server.WaitDone());
}

// A new file keeps whatever arrived, even when the server answers 426 afterwards. A file for which
// nothing arrived is removed, so only a is left.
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

TEST_F(FtpFailure, ADownloadLongerThanAnnouncedIsReadWithFlatMemoryAndFails) {
  // 32 << 20 is 33554432 bytes, the count in the expected message.
  std::string data(32 << 20, '\0');
  // The bytes vary with position, so a dropped or misplaced block shows in the final comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 4096);
  Session().Expect("RETR big").Reply("150 Opening BINARY mode data connection for big (1000 bytes)")
      .ConnectData().SendData(data).CloseData().Reply("226 Transfer complete");
  Connect();
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_FALSE(c->Get());
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in kilobytes here. A peak rise under 8 MiB while 32 MiB pass through shows the
  // data is written as it comes, not held in memory.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "received 33554432 of 1000 bytes");
  EXPECT_TRUE(Read("big") == data) << "the announced size does not cut the reading short; a new file keeps it all";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ABinaryDownloadThatEndsShortOfOrBeyondItsAnnouncedSizeFails) {
  // Chains PORT, RETR, the given first reply and the data connection. Each caller adds what the
  // server sends next.
  const auto retrieve = [&](const std::string& firstReply) -> FakeFtpServer& {
    return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR f").Reply(firstReply)
        .ConnectData();
  };
  // SIZE says 10 and only 5 bytes come: the first Get fails.
  LogIn().Expect("SIZE f").Reply("213 10");
  retrieve("150 Opening").SendData("12345").CloseData().Reply("226 Done");
  retrieve("150 Opening BINARY mode data connection for f (10 bytes)").SendData("123456789012").CloseData()
      .Reply("226 Done");
  // The reply to RETR is the later word on the size.
  server.Expect("SIZE f").Reply("213 10");
  // SIZE says 10 but the 150 says 5. The 5 bytes received match, so this Get succeeds.
  retrieve("150 Opening BINARY mode data connection for f (5 bytes)").SendData("abcde").CloseData()
      .Reply("226 Done");
  // Text mode, whose line ends may change on the way.
  retrieve("150 Opening ASCII mode data connection for f (10 bytes)").SendData("text\r\n").CloseData()
      .Reply("226 Done");
  // Stopped on request: what was moved is the result.
  server.Expect("SIZE f").Reply("213 10");
  retrieve("150 Opening").SendData("cut").Pause(200).Reply("226 Done");
  Connect();
  Write("f", "precious");
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));

  EXPECT_TRUE(c->Size());
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "received 5 of 10 bytes");
  EXPECT_TRUE(c.Logged("! received 5 of 10 bytes"));
  // No SIZE precedes this Get. The 10 comes from the 150 reply, and 12 bytes exceed it.
  EXPECT_FALSE(c->Get()) << "announced in the reply to RETR";
  EXPECT_EQ(c.events.back(), "done GetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "received 12 of 10 bytes");
  EXPECT_EQ(Read("f"), "precious") << "the file replaced is kept";
  EXPECT_EQ(Entries(), (Lines{"f"}));

  EXPECT_TRUE(c->Size());
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), "abcde");
  c->SetBinary(false);
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), "text\r\n");
  c->SetBinary(true);
  EXPECT_TRUE(c->Size());
  c->OnProgress = [](QObject*, std::int64_t, bool& abort) { abort = true; };
  // SIZE said 10 and only "cut" arrived before the stop, yet this is a success. f keeps its text
  // from before, so the stopped copy did not replace it.
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), "text\r\n");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AResumeThatTheServerSendsFromTheStartFailsAndTheFileGoesBack) {
  // The local file's 5 bytes give REST 5. SIZE and the 150 both count the whole 10-byte file.
  const auto resume = [&](const std::string& bytes) -> FakeFtpServer& {
    // The size in the reply counts the whole file, as vsftpd's does.
    return server.Expect("SIZE f").Reply("213 10").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok")
        .Expect("REST 5").Reply("350 Restarting at 5").Expect("RETR f")
        .Reply("150 Opening BINARY mode data connection for f (10 bytes)").ConnectData().SendData(bytes)
        .CloseData().Reply("226 Done");
  };
  LogIn();
  resume("0123456789");
  // The first resume gets all 10 bytes again: 5 + 10 = 15 of 10 fails, and f is cut back to its 5
  // bytes. The second gets the 5 missing bytes, making 10, and succeeds.
  resume("56789");
  Connect();
  Write("f", "01234");
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_TRUE(c->Size());
  EXPECT_FALSE(c->RestGet());
  EXPECT_EQ(c.events.back(), "done RestGetAsync 500");
  EXPECT_EQ(c->ErrorMessage(), "received 15 of 10 bytes");
  EXPECT_EQ(Read("f"), "01234") << "cut back to what it held before the resume";
  EXPECT_TRUE(c->Size());
  EXPECT_TRUE(c->RestGet()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), "0123456789");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, AnUploadWhoseFileChangesWhileItIsSentFails) {
  const auto store = [&]() -> FakeFtpServer& {
    return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("STOR up").Reply("150 Go")
        .ConnectData().ReceiveDataUntilClosed().Reply("226 Stored");
  };
  LogIn();
  store();
  store();
  Connect();
  c->SetHostFileName("up");
  c->SetLocalFileName(Path("up"));
  struct Case {
    const char* what;
    std::string changedTo;
    std::string message;
  } cases[] = {{"shortened", "0123", "4 of 10 bytes sent"}, {"lengthened", "0123456789abcd", "14 of 10 bytes sent"}};
  std::string sent;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Write("up", "0123456789");
    // Before the first block is read, another program rewrites the file.
    bool changed = false;
    c->OnProgress = [&](QObject*, std::int64_t, bool&) {
      // std::exchange returns the old flag and sets it, so the file is rewritten only on the first
      // progress call.
      if (!std::exchange(changed, true)) Write("up", k.changedTo);
    };
    EXPECT_FALSE(c->Put());
    EXPECT_EQ(c.events.back(), "done PutAsync 500");
    EXPECT_EQ(c->ErrorMessage(), "Local file " + Path("up") + " changed while it was sent: " + k.message);
    // The server's received data must equal each changed file in turn. The client sends what the
    // file now holds and fails on the count.
    sent += k.changedTo;
  }
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.ReceivedData(), sent);
}

TEST_F(FtpFailure, AListingStopsAtItsBoundAndLeavesNoListingFile) {
  const std::string tooLong = "Listing too long (more than 1000000 lines or 256 MiB)";
  const auto list = [&]() -> FakeFtpServer& {
    return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("LIST").Reply("150 Here it comes")
        .ConnectData();
  };
  // A million lines, the last without its line end, are still a listing.
  std::string million;
  // i runs from 1 to 999999, and "last" adds the millionth line without a line end. That is
  // exactly at the bound, which is still accepted.
  for (int i = 1; i < 1000000; ++i) million += "x\r\n";
  million += "last";
  LogIn();
  list().SendData(million).CloseData().Reply("226 Done");
  // Lines without end, then one line without end.
  list().SendDataUntilClosed("-rw-r--r--   1 owner    group    1 Mar 14 12:30 f\r\n").Reply("426 Aborted");
  // One line that never ends, in 1 MiB pieces, trips the 256 MiB bound rather than the line count.
  list().SendDataUntilClosed(std::string(1 << 20, 'x')).Reply("226 Done");
  Connect();
  // An empty host file name makes the listing command plain LIST, as the script expects.
  c->SetHostFileName("");
  c->SetLocalFileName(Path("ftpdir.txt"));
  EXPECT_TRUE(c->Dir()) << c->ErrorMessage();
  EXPECT_EQ(Read("ftpdir.txt").size(), million.size());
  EXPECT_FALSE(c->Dir());
  EXPECT_EQ(c.events.back(), "done DirAsync 500");
  EXPECT_EQ(c->ErrorMessage(), tooLong);
  EXPECT_TRUE(c.Logged("! " + tooLong));
  // The cut listing is removed, and so is the complete ftpdir.txt the previous Dir wrote.
  EXPECT_EQ(Entries(), Lines{}) << "neither the listing cut short nor the one before it is left";
  // Shown line by line rather than written, so that the test writes no 256 MiB file.
  c->SetLocalFileName("");
  c->SetDisplayFileFlag(true);
  EXPECT_FALSE(c->Dir());
  EXPECT_EQ(c.events.back(), "done DirAsync 500");
  EXPECT_EQ(c->ErrorMessage(), tooLong);
  // Shifting by 20 gives whole MiB. 256 shows the reading stopped less than 1 MiB past the bound.
  EXPECT_EQ(c->ByteCount() >> 20, 256) << "it stopped at the bound, not far beyond";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpFailure, ALocalFileThatIsALinkIsNeverWrittenThrough) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const std::string outside(30, 'o');
  {
    QFile file(elsewhere.filePath("outside"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(outside.data(), 30) == 30);
  }
  ASSERT_TRUE(QFile::link(elsewhere.filePath("outside"), dir.filePath("linked")));
  ASSERT_TRUE(QFile::link(elsewhere.filePath("new"), dir.filePath("dangling")));
  // The resume is refused before RETR is sent, and so are the plain downloads.
  LogIn().ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("REST 30").Reply("350 Restarting at 30")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok");
  Connect();
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("linked"));
  EXPECT_FALSE(c->RestGet());
  EXPECT_EQ(c.events.back(), "done RestGetAsync 550");
  EXPECT_TRUE(c.Logged("! Cannot open file \"" + Path("linked") + "\": it is a symbolic link"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.events.back(), "done GetAsync 550");
  c->SetLocalFileName(Path("dangling"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.events.back(), "done GetAsync 550");
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(Read("linked"), outside) << "the file the link leads to is as it was";
  // The dangling link's target is never created.
  EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("new")));
  EXPECT_TRUE(QFileInfo(dir.filePath("linked")).isSymLink());
  EXPECT_TRUE(QFileInfo(dir.filePath("dangling")).isSymLink());
  // Only the link to the real file remains, since the dangling one is not counted among the
  // entries, and no copy lies beside them.
  EXPECT_EQ(Entries(), (Lines{"linked"})) << "no partial copy beside them";
}

TEST_F(FtpFailure, AReplacedFileKeepsItsAccessRightsAndOwnerFromTheStart) {
  Session().Expect("RETR f").Reply("150 Opening").ConnectData().SendData("new").CloseData().Reply("226 Done");
  Connect();
  Write("f", "private");
  ASSERT_TRUE(QFile::setPermissions(dir.filePath("f"), QFile::ReadOwner | QFile::WriteOwner));
  // Only root may give a file away; "nobody" then owns the file.
  const bool root = geteuid() == 0;
  if (root) {
    // 65534 is the id the test gives to the file as its owner and group.
    ASSERT_EQ(chown(dir.filePath("f").toLocal8Bit().constData(), 65534, 65534), 0);
  }
  mode_t partMode = 0;
  // f.part is checked while the transfer runs, so the copy's mode is seen before it replaces f.
  c->OnProgress = [&](QObject*, std::int64_t, bool&) {
    struct stat st{};
    if (stat(dir.filePath("f.part").toLocal8Bit().constData(), &st) == 0) partMode = st.st_mode & 0777;
  };
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), "new");
  // The copy already has 0600 while data flows, not only after the rename, so the contents are
  // never readable more widely on their way.
  EXPECT_EQ(partMode, 0600u) << "the copy on its way";
  struct stat st{};
  ASSERT_EQ(stat(dir.filePath("f").toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  ASSERT_TRUE(server.WaitDone());
}
