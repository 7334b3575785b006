// Sequences and data transfers against a scripted server: PORT, retrievals
// and stores in every order of final reply and data close, progress, aborts,
// and the local file left as it was when the server refuses.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "FtpTestClient.h"
#include "tests/support/FakeFtpServer.h"

using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// Adds nothing to FtpFileSession; it only gives these tests a suite name of their own.
class FtpTransfer : public FtpFileSession {};

}  // namespace

// The first retrieval gets its 226 while 5000 bytes are still to come after a 150 ms pause, so Get
// must wait for both the final reply and the data close before it returns. The second has its data
// closed before the 150 arrives, and the five early bytes must still reach the file. A fresh PORT
// precedes each later transfer.
TEST_F(FtpTransfer, RetrievalEndsOnlyAfterBothFinalReplyAndDataClose) {
  const std::string part1(3000, 'a'), part2(5000, 'b');
  // 226 before the last data; then a retrieval whose data closes before the 150.
  Session().Expect("RETR one.bin").Reply("150 Opening").ConnectData().SendData(part1).Reply("226 Done")
      .Pause(150).SendData(part2).CloseData()
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR two.bin").ConnectData()
      .SendData("early").CloseData().Pause(150).Reply("150 Opening").Reply("226 Done");
  Connect();
  c->SetHostFileName("one.bin");
  c->SetLocalFileName(Path("one.bin"));
  EXPECT_TRUE(c->Get());
  ASSERT_TRUE(c.WaitEnds(2));
  // 3000 'a' then 5000 'b' in order, so ByteCount is 3000 + 5000 = 8000.
  EXPECT_EQ(Read("one.bin"), part1 + part2);
  EXPECT_EQ(c->ByteCount(), 8000);
  EXPECT_EQ(c->LastResponse(), "226 Done");
  // The second recorded end is the retrieval's own; each request adds one end, the connect
  // included.
  EXPECT_EQ(c.ends[1].kind, TFtpRequest::GetAsync);

  // No new Connect: the same control session serves the second retrieval.
  c->SetHostFileName("two.bin");
  c->SetLocalFileName(Path("two.bin"));
  EXPECT_TRUE(c->Get());
  EXPECT_EQ(Read("two.bin"), "early");
  ASSERT_TRUE(server.WaitDone());
}

// The expected texts fit a rate of bytes divided by milliseconds in integers, then times 1000.
// 100000 in 3000 ms gives 33 * 1000 = 33000, not 33333, and the seconds are truncated (2500 ms
// shows "2 seconds"). At 0 ms the rate is left out, so there is no division by zero. The
// 6000000000 case needs 64-bit counts.
TEST(FtpStatistics, TextOfAFinishedTransfer) {
  EXPECT_EQ(TransferStatisticsText(10000, 2500), "10000 bytes received/sent in 2 seconds (4000 Bytes/sec)");
  EXPECT_EQ(TransferStatisticsText(100000, 3000), "100000 bytes received/sent in 3 seconds (33000 Bytes/sec)");
  EXPECT_EQ(TransferStatisticsText(5, 0), "5 bytes received/sent in 0 seconds");
  EXPECT_EQ(TransferStatisticsText(6000000000LL, 4000),
            "6000000000 bytes received/sent in 4 seconds (1500000000 Bytes/sec)");
}

TEST_F(FtpTransfer, FirstReplies125AndMultiLine150AreTakenAsStart) {
  Session().Expect("RETR a").Reply("125 Data connection already open").ConnectData().SendData("A")
      .CloseData().Reply("226 Done")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR b")
      .Send("150-Opening\r\n150-BINARY mode\r\n150 go\r\n").ConnectData().SendData("B").CloseData()
      .Reply("250 Ok");
  Connect();
  for (const char* name : {"a", "b"}) {
    c->SetHostFileName(name);
    c->SetLocalFileName(Path(name));
    EXPECT_TRUE(c->Get()) << name;
  }
  // Both transfers must have written their own file, "A" and "B".
  EXPECT_EQ(Read("a") + Read("b"), "AB");
  ASSERT_TRUE(server.WaitDone());
}

// The server connects to the PORT address before its 200 reply, so the data connection exists
// before RETR or STOR is sent. The client must keep that early connection and use it for the
// transfer that follows.
TEST_F(FtpTransfer, ServerThatConnectsAtPortIsServedForRetrievalAndStore) {
  LogIn().ExpectPrefix("PORT 127,0,0,1,").ConnectData().Pause(100).Reply("200 Port ok").Expect("RETR a")
      .Reply("125 Transfer starting").SendData("download").CloseData().Reply("226 Done")
      .ExpectPrefix("PORT 127,0,0,1,").ConnectData().Pause(100).Reply("200 Port ok").Expect("STOR b")
      .Reply("125 Transfer starting").ReceiveDataUntilClosed().Reply("226 Done");
  Connect();
  // The local file must exist before Put can send it.
  Write("b", "upload");
  c->SetHostFileName("a");
  c->SetLocalFileName(Path("a"));
  EXPECT_TRUE(c->Get());
  c->SetHostFileName("b");
  c->SetLocalFileName(Path("b"));
  EXPECT_TRUE(c->Put());
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(Read("a"), "download");
  EXPECT_EQ(server.ReceivedData(), "upload");
}

// On a 550 to RETR, Get returns false and an existing local file keeps its contents. A local name
// that did not exist yet is still absent afterwards, so no empty file is left behind.
TEST_F(FtpTransfer, RefusedRetrievalLeavesTheLocalFileAsItWas) {
  Session().Expect("RETR missing").Reply("550 No such file")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR missing").Reply("550 No such file");
  Connect();
  Write("kept.txt", "precious");
  c->SetHostFileName("missing");
  c->SetLocalFileName(Path("kept.txt"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(Read("kept.txt"), "precious");
  // The refusal is reported as the server's own text and code.
  EXPECT_EQ(c->ErrorMessage(), "550 No such file");
  EXPECT_EQ(c->StatusCode(), 550);
  c->SetLocalFileName(Path("new.txt"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(Read("new.txt"), "<absent>");
  ASSERT_TRUE(server.WaitDone());
}

// The folder does not exist, so the local file cannot be opened. The request fails inside Get with
// code 550 and a message naming the path, which LastResponse carries.
TEST_F(FtpTransfer, UnopenableLocalFileFailsAtOnceWith550) {
  Session();
  Connect();
  c->SetHostFileName("x");
  c->SetLocalFileName(Path("no-such-folder/x"));
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c->LastResponse(), "Unable to open local file " + Path("no-such-folder/x"));
  EXPECT_EQ(c.ends.back().error, 550);
}

// With a 1000-byte local file, RestGet sends REST 1000 and appends the 3000 received bytes after
// the existing ones. Progress starts at the offset: the first count is 1000, reported before the
// first chunk is added.
TEST_F(FtpTransfer, ResumeSendsRestAndContinuesTheFileWithProgressFromTheOffset) {
  Session().Expect("REST 1000").Reply("350 Restarting").Expect("RETR big").Reply("150 Opening")
      .ConnectData().SendData(std::string(3000, 'n')).CloseData().Reply("226 Done");
  Connect();
  Write("big", std::string(1000, 'o'));
  std::vector<std::int64_t> counts;
  c->OnProgress = [&](QObject*, std::int64_t count, bool&) { counts.push_back(count); };
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  EXPECT_TRUE(c->RestGet());
  EXPECT_EQ(Read("big"), std::string(1000, 'o') + std::string(3000, 'n'));
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), 1000) << "counted before the chunk, from the offset";
  ASSERT_TRUE(server.WaitDone());
}

// The local file does not exist, so the script goes straight to RETR with no REST. The request
// still ends with the RestGetAsync kind.
TEST_F(FtpTransfer, RestGetWithoutLocalFileSendsNoRest) {
  Session().Expect("RETR f").Reply("150 Opening").ConnectData().SendData("data").CloseData().Reply("226 Done");
  Connect();
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_TRUE(c->RestGet());
  EXPECT_EQ(Read("f"), "data");
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(c.ends.back().kind, TFtpRequest::RestGetAsync);
}

// The server sends 3000 bytes, pauses, sends 3000 more, then replies 426. The client must stop
// writing at the point where progress asked for the abort, keep what was written, and end with the
// server's 426.
TEST_F(FtpTransfer, AbortThroughProgressKeepsWhatArrivedAndEndsWithTheServersCode) {
  Session().Expect("RETR f").Reply("150 Opening").ConnectData().SendData(std::string(3000, 'z'))
      .Pause(300).SendData(std::string(3000, 'y')).Pause(300).Reply("426 Transfer aborted");
  Connect();
  // Asked for after the first read, whatever it took.
  std::int64_t abortedAt = 0;
  c->OnProgress = [&](QObject*, std::int64_t count, bool& abort) {
    // Only a count above zero aborts, so a report made before any data arrives does not.
    abort = count > 0;
    if (abort) abortedAt = count;
  };
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_FALSE(c->Get());
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.ends[1].error, 426);
  ASSERT_GT(abortedAt, 0);
  // How much the first read took is not fixed, so the file is compared with exactly the first
  // abortedAt bytes of the stream.
  EXPECT_EQ(Read("f"), (std::string(3000, 'z') + std::string(3000, 'y')).substr(0, abortedAt));
  EXPECT_TRUE(c.Logged("! Abort requested"));
  EXPECT_TRUE(c.Logged("! RETR/LIST/NLST Failed"));
  ASSERT_TRUE(server.WaitDone());
}

// With the display flag set and no local name, the listing goes to OnDisplayFile line by line.
// "ab\r\ncd\n\nef" gives ab, cd and ef: CRLF and LF both end a line, the empty line is dropped,
// and the unterminated "ef" is still shown. The empty temporary folder shows that nothing was
// written to disk.
TEST_F(FtpTransfer, ListingToTheDisplayCutsChunksIntoLines) {
  Session().Expect("LIST").Reply("150 Here").ConnectData().SendData("ab\r\ncd\n\nef").CloseData().Reply("226 Ok");
  Connect();
  Lines shown;
  c->OnDisplayFile = [&](QObject*, std::string& line) { shown.push_back(line); };
  c->SetDisplayFileFlag(true);
  c->SetHostFileName("");
  c->SetLocalFileName("");
  EXPECT_TRUE(c->Dir());
  EXPECT_EQ(shown, (Lines{"ab", "cd", "ef"}));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpTransfer, StoresSendTheFileAndAnEmptyFileClosesAtOnce) {
  std::string content;
  // 7 shares no factor with 256, so i * 7 taken as a char runs through all 256 byte values, NUL,
  // CR and LF included. The upload must therefore pass binary data unchanged.
  for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 7);
  Session().Expect("STOR up.bin").Reply("150 Go").ConnectData().ReceiveDataUntilClosed().Reply("226 Stored")
      .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("APPE empty").Reply("150 Go")
      .ConnectData().ReceiveDataUntilClosed().Reply("226 Stored");
  Connect();
  Write("up.bin", content);
  Write("empty", "");
  c->SetHostFileName("up.bin");
  c->SetLocalFileName(Path("up.bin"));
  EXPECT_TRUE(c->Put());
  c->SetHostFileName("empty");
  c->SetLocalFileName(Path("empty"));
  // APPE with an empty file closes the data connection with no bytes and still succeeds with error
  // 0.
  EXPECT_TRUE(c->Append());
  ASSERT_TRUE(server.WaitDone());
  // The empty append adds nothing, so all the server received is the first file.
  EXPECT_EQ(server.ReceivedData(), content);
  EXPECT_EQ(c.ends[1].kind, TFtpRequest::PutAsync);
  EXPECT_EQ(c.ends[2].kind, TFtpRequest::AppendAsync);
  EXPECT_EQ(c.ends[2].error, 0);
}

// The server never closes its data end but replies 226 after 300 ms. Put must end on that reply
// with success, not wait for the 5 s timeout.
TEST_F(FtpTransfer, AStoreEndsOnTheFinalReplyWhenTheServerKeepsItsDataEndOpen) {
  Session().Expect("STOR a").Reply("150 Go").ConnectData().Pause(300).Reply("226 Stored");
  Connect();
  Write("a", "alpha");
  c->SetHostFileName("a");
  c->SetLocalFileName(Path("a"));
  c->SetTimeout(5);
  EXPECT_TRUE(c->Put()) << c->ErrorMessage();
  EXPECT_EQ(c.ends.back().error, 0);
  EXPECT_EQ(c->LastResponse(), "226 Stored");
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpTransfer, AStoreToAServerThatStopsReadingTimesOut) {
  // More than the system's buffers take: the client's bytes stop moving.
  Session().Expect("STOR big").Reply("150 Go").ConnectData().Pause(10000);
  Connect();
  // 6 << 20 is 6 MiB, more than the socket buffers hold. The sender therefore stalls, and the 2 s
  // timeout ends the store with 426.
  Write("big", std::string(6 << 20, 'b'));
  c->SetHostFileName("big");
  c->SetLocalFileName(Path("big"));
  c->SetTimeout(2);
  EXPECT_FALSE(c->Put());
  EXPECT_EQ(c->ErrorMessage(), "426 Timeout");
  EXPECT_EQ(c.ends.back().error, 426);
}

// For the first store, the server connects the data before its 150, and the data must still be
// sent. The second store is refused with 553: nothing is sent, the local file is untouched, and no
// "sending data" line appears in the log.
TEST_F(FtpTransfer, StoreWhoseServerConnectsBeforeItsReplyOrRefuses) {
  Session().Expect("STOR a").ConnectData().Pause(100).Reply("150 Go").ReceiveDataUntilClosed()
      .Reply("226 Stored").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("STOR b")
      .Reply("553 Not allowed");
  Connect();
  Write("a", "alpha");
  Write("b", "beta");
  c->SetHostFileName("a");
  c->SetLocalFileName(Path("a"));
  EXPECT_TRUE(c->Put());
  c->SetHostFileName("b");
  c->SetLocalFileName(Path("b"));
  EXPECT_FALSE(c->Put());
  EXPECT_EQ(c.ends.back().error, 553);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.ReceivedData(), "alpha");
  EXPECT_EQ(Read("b"), "beta");
  for (const auto& l : c.log) EXPECT_EQ(l.find("sending data"), std::string::npos) << l;
}

TEST_F(FtpTransfer, CancelledOrUnreadableStoreEndsWith426) {
  Session().ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok");
  Connect();
  // Cancelling in OnReadyToTransmit fails the store with 426 before any STOR is sent.
  c->OnReadyToTransmit = [](QObject*, bool& cancel) { cancel = true; };
  c->SetHostFileName("x");
  c->SetLocalFileName(Path("x"));
  EXPECT_FALSE(c->Put());
  EXPECT_EQ(c->ErrorMessage(), "426 Transmit cancelled by application");
  EXPECT_TRUE(c.Logged("! 426 Transmit cancelled by application"));
  // With the handler gone, the store reaches the local file, which was never written, and fails
  // with 426 naming the path.
  c->OnReadyToTransmit = nullptr;
  EXPECT_FALSE(c->Put());
  EXPECT_EQ(c->ErrorMessage(), "426 Unable to open local file " + Path("x"));
  EXPECT_EQ(c.ends.back().error, 426);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Commands().back().substr(0, 5), "PORT ") << "no STOR was sent";
}

TEST_F(FtpTransfer, DataConnectionFromAForeignAddressIsRefused) {
  Session().Expect("RETR f").Reply("150 Opening").ConnectData("127.0.0.2").Pause(200).ConnectData()
      .SendData("genuine").CloseData().Reply("226 Done");
  Connect();
  c->SetHostFileName("f");
  c->SetLocalFileName(Path("f"));
  EXPECT_TRUE(c->Get());
  EXPECT_EQ(Read("f"), "genuine");
  EXPECT_TRUE(c.Logged("! Data connection from a foreign address refused"));
  ASSERT_TRUE(server.WaitDone());
}

// Abort while the server holds the transfer open for 3000 ms. The sequence ends as a GetAsync with
// 426 "Operation aborted.", and the five bytes already received stay in the file.
TEST_F(FtpTransfer, AbortMidTransferEndsTheSequenceWith426) {
  Session().Expect("RETR slow").Reply("150 Opening").ConnectData().SendData("first").Pause(3000);
  Connect();
  c->SetHostFileName("slow");
  c->SetLocalFileName(Path("slow"));
  c->GetAsync();
  ASSERT_TRUE(peers::WaitUntil([&] { return c->ByteCount() > 0; }, 3000));
  c->AbortAsync();
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.ends[1].kind, TFtpRequest::GetAsync);
  EXPECT_EQ(c.ends[1].error, 426);
  EXPECT_EQ(c->ErrorMessage(), "426 Operation aborted.");
  EXPECT_EQ(Read("slow"), "first");
}

// ReceiveAsync runs connect, login, FEAT, TYPE I, PORT, RETR and QUIT as one request, with no CWD
// because no host folder is set. After QUIT's 221, LastResponse and StatusCode show the transfer's
// 226 again, and the control connection is closed.
TEST_F(FtpTransfer, SequenceSkipsEmptyCwdAndRestoresTheReplyBeforeQuit) {
  server.Reply("220 Ready").Expect("USER anna").Reply("230 No password needed").Expect("FEAT")
      .Reply("211 No extensions").Expect("TYPE I")
      .Reply("200 Type I").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("RETR r")
      .Reply("150 Opening").ConnectData().SendData("r").CloseData().Reply("226 Transfer complete")
      .Expect("QUIT").Reply("221 Bye");
  server.Start();
  c.UseServer(server.Port());
  c->SetHostFileName("r");
  c->SetLocalFileName(Path("r"));
  c->ReceiveAsync();
  ASSERT_TRUE(c.WaitEnds(1));
  EXPECT_EQ(c.ends[0].kind, TFtpRequest::ReceiveAsync);
  EXPECT_EQ(c.ends[0].error, 0);
  EXPECT_EQ(c->LastResponse(), "226 Transfer complete");
  EXPECT_EQ(c->StatusCode(), 226);
  EXPECT_FALSE(c->ControlConnected());
  EXPECT_EQ(Read("r"), "r");
  ASSERT_TRUE(server.WaitDone());
}

// A refused CWD ends the sequence with 550 before any transfer, sends no QUIT and leaves the
// control connection open. The short settle lets any stray command reach the server before the
// command list is checked.
TEST_F(FtpTransfer, RefusedCwdEndsTheSequenceAndKeepsTheSessionOpen) {
  LogIn().Expect("CWD /nope").Reply("550 No such directory");
  server.Start();
  c.UseServer(server.Port());
  c->SetHostDirName("/nope");
  c->SetHostFileName("r");
  c->SetLocalFileName(Path("r"));
  c->ReceiveAsync();
  ASSERT_TRUE(c.WaitEnds(1));
  EXPECT_EQ(c.ends[0].error, 550);
  EXPECT_EQ(c->ErrorMessage(), "550 No such directory");
  peers::Settle(200);
  EXPECT_EQ(server.Commands(), (Lines{"USER anna", "PASS secret", "FEAT", "CWD /nope"}));
  EXPECT_TRUE(c->ControlConnected());
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpTransfer, SingleCommandsSendTheirLinesAndKeepTheirResults) {
  Session();  // PORT is never sent here; the script stops after the last command below
  // A separate server scripts every single command. Each request adds one entry to c.ends, so the
  // connect is ends[0] and each later request is the next index.
  FakeFtpServer other;
  other.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
      .Expect("FEAT").Reply("211 No extensions").Expect("TYPE I").Reply("200 I").Expect("TYPE A").Reply("200 A")
      .Expect("SIZE big.iso").Reply("213 5000000000").Expect("SIZE gone").Reply("550 No")
      .Expect("MKD d").Reply("250 Made").Expect("RMD d").Reply("250 Removed").Expect("DELE f").Reply("257 ok")
      .Expect("RNFR old").Reply("350 Go on").Expect("RNTO new").Reply("250 Renamed").Expect("CDUP")
      .Reply("250 \"/\" is current");
  other.Start();
  c.UseServer(other.Port());
  ASSERT_TRUE(c->Connect());
  c->TypeBinaryAsync();
  ASSERT_TRUE(c.WaitEnds(2));
  c->TypeAsciiAsync();
  ASSERT_TRUE(c.WaitEnds(3));
  EXPECT_FALSE(c->Binary());
  EXPECT_EQ(c.ends[2].kind, TFtpRequest::TypeSetAsync);
  c->SetHostFileName("big.iso");
  EXPECT_TRUE(c->Size());
  // 5000000000 exceeds 32 bits, so the size must be parsed as a 64-bit value.
  EXPECT_EQ(c->SizeResult(), 5000000000LL);
  c->SetHostFileName("gone");
  EXPECT_FALSE(c->Size());
  // A refused SIZE leaves the result at 0.
  EXPECT_EQ(c->SizeResult(), 0);
  c->SetHostFileName("d");
  c->MkdAsync();
  ASSERT_TRUE(c.WaitEnds(6));
  EXPECT_EQ(c.ends[5].error, 250) << "MKD accepts only 257";
  c->RmdAsync();
  ASSERT_TRUE(c.WaitEnds(7));
  EXPECT_EQ(c.ends[6].error, 0);
  c->SetHostFileName("f");
  EXPECT_TRUE(c->Dele());
  c->SetHostFileName("old");
  // RNTO takes its new name from the local file name.
  c->SetLocalFileName("new");
  c->RenAsync();
  ASSERT_TRUE(c.WaitEnds(9));
  EXPECT_EQ(c.ends[8].kind, TFtpRequest::RenAsync);
  EXPECT_EQ(c.ends[8].error, 0);
  c->CDupAsync();
  ASSERT_TRUE(c.WaitEnds(10));
  // The current folder is the quoted path in CDUP's 250 reply.
  EXPECT_EQ(c->DirResult(), "/");
  ASSERT_TRUE(other.WaitDone());
}

// The server stays silent for 10 s. Connect must give up after its 3 s timeout, and it must block
// while waiting rather than poll, which the CPU time shows.
TEST_F(FtpTransfer, SilentServerTimesOutWithoutSpinning) {
  // The server accepts the connection and never says a word.
  server.Pause(10000);
  server.Start();
  c.UseServer(server.Port());
  c->SetTimeout(3);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_FALSE(c->Connect());
  getrusage(RUSAGE_SELF, &after);
  // User and system time used during the call. Microseconds are scaled by 1e6, and a negative
  // microsecond difference is offset by the seconds.
  const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                     (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                     (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                     (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
  EXPECT_LT(cpu, 0.5) << "a 3 s wait must not spin a core";
  EXPECT_EQ(c->ErrorMessage(), "426 Timeout");
  EXPECT_EQ(c->StatusCode(), 426);
  EXPECT_FALSE(c->ControlConnected());
  EXPECT_EQ(c.events, (Lines{"closed 0", "done ConnectAsync 426"}))
      << "the abort closed the open session, and the request ended inside the call";
}
