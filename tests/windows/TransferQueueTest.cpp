// The transfer queue's runs: uploads and downloads of several files through the
// dispatcher against real and scripted servers, their questions, names that
// would leave the local folder, broken connections, and the progress bar.

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <map>
#include <memory>
#include <optional>

#include "SessionWindows.h"
#include "platform/Dialogs.h"
#include "session/LocalNames.h"
#include "tests/support/FileText.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/TestPlatform.h"
#include "windows/Katalogstyrning.h"

using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// The questions exactly as the dialogs receive them, trailing space included; the tests compare
// the recorded question text with them character for character.
constexpr char kAppendQuestion[] = "File allready exists, do you whant to append upload ? ";
constexpr char kResumeQuestion[] = "Local file already exists! Do you whant to resume download ? ";

// Bytes that a text-mode transfer would change.
std::string BinaryBytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  // Each byte adds the seed, a ramp of 7 per position, and '\r' at every 13th position or '\n'
  // elsewhere, so the data is full of line-end bytes a text-mode transfer would rewrite; seed 'b'
  // at i = 0 gives 'b' + '\r'.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i % 13 == 0 ? '\r' : '\n'));
  return bytes;
}

// Adds helpers that read the run's results from the log, the status bar and the files on disk.
class TransferRuns : public SessionWindows {
 protected:
  std::string LocalPath(const QString& name) const { return driveC.filePath(name).toStdString(); }
  // The transfer commands sent, in order.
  Lines Transfers() const {
    // Keeps only the log lines that begin with one of the four transfer commands, in log order;
    // PORT, TYPE and the rest are dropped.
    Lines sent;
    for (const std::string& line : Log())
      for (const char* command : {"> STOR ", "> APPE ", "> RETR ", "> REST "})
        if (line.starts_with(command)) sent.push_back(line);
    return sent;
  }
  // An exact match of a whole log line, not a substring search.
  bool Logged(const std::string& line) const {
    const Lines log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The run's end as the window shows it.
  void ExpectRunEnded(const char* status = "Connected") const {
    // The four signs of a finished run: the queue count is back to 0, no transfer is active, the
    // status panel shows the given text and the bar is back at 0.
    EXPECT_EQ(login->QueueCount, 0);
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(transfer->StatusBar1->PanelText(1), status);
    EXPECT_EQ(transfer->ProgressBar1->value(), 0);
  }
  // Every file below the test's folders, with its bytes.
  std::map<std::string, std::string> AllFiles() const {
    // Keyed by path, hidden and system files included, so comparing two snapshots catches both new
    // files and changed bytes anywhere under temp and driveC.
    std::map<std::string, std::string> files;
    for (const QString& root : {temp.path(), driveC.path()}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        files[path] = ReadFileText(path);
      }
    }
    return files;
  }
};

}  // namespace

// --- Real servers ---------------------------------------------------------------------

namespace {

// Each kind from RealFtpServerKinds gets a freshly started server of its own for every test.
class TransferRunsReal : public TransferRuns, public ::testing::WithParamInterface<peers::FtpServerKind> {
 protected:
  void SetUp() override {
    server = GetParam().make();
    ASSERT_TRUE(server->Start());
  }
  void ConnectToWritableFolder() { SessionWindows::ConnectToWritableFolder(*server); }
  // A file of the writable folder, below the server's root.
  QString Writable(const std::string& name) const {
    // WritableDir begins with "/", which mid(1) drops so the result is relative to the server's
    // root: "/up" and "a.txt" give "up/a.txt".
    return QDir(QString::fromStdString(server->WritableDir()).mid(1)).filePath(QString::fromStdString(name));
  }
  std::string ServerFile(const std::string& name) const {
    // Reads the file's bytes straight from the server's folder on disk rather than over FTP.
    return ReadFileText(QDir(server->Root()).filePath(Writable(name)).toStdString());
  }
  ::testing::AssertionResult PutOnServer(const std::string& name, const std::string& bytes) const {
    return server->WriteFile(Writable(name), QByteArray::fromStdString(bytes));
  }
  std::unique_ptr<peers::RealFtpServer> server;
};

}  // namespace

TEST_P(TransferRunsReal, AnUploadRunSendsTheLastQueuedFileFirstAndListsTheFolderAgain) {
  ConnectToWritableFolder();
  const std::map<std::string, std::string> files = {
      {"a.txt", "alpha\r\n"}, {"b.txt", BinaryBytes(70000, 'b')}, {"c.txt", BinaryBytes(3000, 'c')}};
  for (const auto& [name, bytes] : files) WriteFileText(LocalPath(QString::fromStdString(name)), bytes);
  login->FileQueue = {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"};
  // The run takes the queue from its end, so a, b, c go out as c, b, a.
  login->UploadAll();

  EXPECT_EQ(Transfers(), (Lines{"> STOR c.txt", "> STOR b.txt", "> STOR a.txt"}));
  EXPECT_TRUE(Logged("put C:\\c.txt c.txt"));
  // EXPECT_TRUE around == rather than EXPECT_EQ, so a mismatch does not print 70000 binary bytes.
  for (const auto& [name, bytes] : files) EXPECT_TRUE(ServerFile(name) == bytes) << name;
  const Lines listed = RemoteFiles();
  for (const auto& [name, bytes] : files) EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  // None of the names existed on the server, so no question was asked.
  EXPECT_TRUE(TestDialogs().History().empty());
  ExpectRunEnded();

  // A name goes up as it is, and in lower case with "Force Lowercase Filenames".
  WriteFileText(LocalPath("README"), "read me\n");
  login->FileQueue = {"C:\\README"};
  login->UploadAll();
  EXPECT_TRUE(Logged("put C:\\README README"));
  EXPECT_EQ(ServerFile("README"), "read me\n");
  // The same local file is queued again with the box checked, so "README" is stored a second time
  // as "readme".
  login->ForceLowerCB->setChecked(true);
  login->FileQueue = {"C:\\README"};
  login->UploadAll();
  EXPECT_TRUE(Logged("put C:\\README readme"));
  EXPECT_EQ(ServerFile("readme"), "read me\n");
}

TEST_P(TransferRunsReal, AnUploadOfAListedNameAsksToAppendAndNoPassesOverIt) {
  // Put on the server before the connect, so the connect's listing shows b.txt and c.txt and the
  // run asks about both.
  ASSERT_TRUE(PutOnServer("b.txt", "old b|"));
  ASSERT_TRUE(PutOnServer("c.txt", "old c"));
  ConnectToWritableFolder();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFileText(LocalPath(name), std::string("new ") + name);
  login->FileQueue = {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"};
  // Queued answers are used in asking order; the run starts from the end of the queue, so c.txt is
  // asked first and b.txt second.
  TestDialogs().QueueConfirm(false);  // c.txt
  TestDialogs().QueueConfirm(true);   // b.txt
  login->UploadAll();

  // The run goes on after the No and after the append.
  EXPECT_EQ(Transfers(), (Lines{"> APPE b.txt", "> STOR a.txt"}));
  EXPECT_EQ(ServerFile("c.txt"), "old c");
  // APPE adds the local bytes to the end: "old b|" + "new b.txt".
  EXPECT_EQ(ServerFile("b.txt"), "old b|new b.txt");
  EXPECT_EQ(ServerFile("a.txt"), "new a.txt");
  const auto& asked = TestDialogs().History();
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& question : asked) EXPECT_EQ(question.text, kAppendQuestion);
  ExpectRunEnded();
}

TEST_P(TransferRunsReal, ADownloadRunFetchesEachFileAndResumesOrPassesOverOneThatExists) {
  // The local copy of two.bin holds its first 50000 bytes, so a resume must send REST 50000.
  const std::string two = BinaryBytes(200000, '2');
  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resumed" : "passed over");
    // Both answers run in new windows with a cleared dialog history and the local files removed,
    // so the second pass starts as the first did.
    DestroyWindows();
    TestDialogs().Clear();
    for (const char* name : {"one.txt", "two.bin", "three.txt"}) QFile::remove(driveC.filePath(name));
    CreateWindows();
    ASSERT_TRUE(PutOnServer("one.txt", "one\r\n"));
    ASSERT_TRUE(PutOnServer("two.bin", two));
    ASSERT_TRUE(PutOnServer("three.txt", "three\n"));
    WriteFileText(LocalPath("two.bin"), two.substr(0, 50000));
    ConnectToWritableFolder();
    // Keeps the highest value seen, because the bar is back at 0 once the run has ended.
    int highest = 0;
    QObject::connect(transfer->ProgressBar1, &QProgressBar::valueChanged,
                     [&](int value) { highest = std::max(highest, value); });
    login->FileQueue = {"one.txt", "two.bin", "three.txt"};
    TestDialogs().QueueConfirm(resume);
    login->DownloadAll();

    EXPECT_TRUE(Logged("Filenames count: 3"));
    EXPECT_TRUE(Logged("get three.txt C:\\three.txt"));
    EXPECT_EQ(ReadFileText(LocalPath("three.txt")), "three\n");
    EXPECT_EQ(ReadFileText(LocalPath("one.txt")), "one\r\n");
    // Only two.bin already exists locally, so exactly one question is asked.
    ASSERT_EQ(TestDialogs().History().size(), 1u);
    EXPECT_EQ(TestDialogs().History()[0].text, kResumeQuestion);
    if (resume) {
      // Last queued first again: three.txt, then two.bin with REST 50000 before its RETR, then
      // one.txt.
      EXPECT_EQ(Transfers(), (Lines{"> RETR three.txt", "> REST 50000", "> RETR two.bin", "> RETR one.txt"}));
      EXPECT_TRUE(ReadFileText(LocalPath("two.bin")) == two);
      EXPECT_GT(highest, 0) << "the bar followed the resumed file";
      EXPECT_LE(highest, 100);
    } else {
      EXPECT_EQ(Transfers(), (Lines{"> RETR three.txt", "> RETR one.txt"}));
      // Passing over leaves the partial local file as it was.
      EXPECT_TRUE(ReadFileText(LocalPath("two.bin")) == two.substr(0, 50000));
    }
    ExpectRunEnded();
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, TransferRunsReal, ::testing::ValuesIn(peers::RealFtpServerKinds()), peers::FtpServerKindName);

// --- Scripted servers -----------------------------------------------------------------

namespace {

// SIZE, PORT, RETR and the file's bytes; SIZE answers with their number unless told another.
FakeFtpServer& ScriptRetrieve(FakeFtpServer& server, const std::string& name, const std::string& bytes,
                              std::optional<std::size_t> size = std::nullopt) {
  // Appends the steps to the server's script and returns the server, so further steps can be
  // chained; a size larger than the bytes makes the transfer end short, as in the test where SIZE
  // says 10 and 5 bytes arrive.
  return server.Expect("SIZE " + name)
      .Reply("213 " + std::to_string(size.value_or(bytes.size())))
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("RETR " + name)
      .Reply("150 Opening")
      .ConnectData()
      .SendData(bytes)
      .CloseData()
      .Reply("226 Done");
}

}  // namespace

TEST_F(TransferRuns, NamesThatWouldLeaveTheLocalFolderAreNotDownloaded) {
  // Each hostile name breaks a different rule; good.txt is the only name the run may fetch.
  const Lines hostile = {"../../.profile", "sub/x.txt", "a\\b.txt", "C:evil.txt"};
  std::string listing;
  for (const std::string& name : Lines{"good.txt", hostile[0], hostile[1], hostile[2], hostile[3]})
    listing += "-rw-r--r--   1 owner    group           4 Mar 14 12:30 " + name + "\r\n";
  FakeFtpServer server;
  ScriptConnect(server, listing);
  server.Expect("TYPE I").Reply("200 Type I");
  ScriptRetrieve(server, "good.txt", "good");
  // The selected folder lies two levels below C:\, where "../../.profile" would land.
  ASSERT_TRUE(QDir(driveC.path()).mkpath("dl/sub"));
  ConnectTo(server);
  // Reloaded so the tree sees the folders made after the windows were created; the path is given
  // in upper case, and the selection is answered with a trailing backslash.
  transfer->LocalDirTree->Reload();
  transfer->LocalDirTree->OpenPath("C:\\DL\\SUB");
  ASSERT_EQ(transfer->LocalDirTree->GetSelectedPath(), "C:\\DL\\SUB\\");
  const auto before = AllFiles();

  // "." and ".." are added by hand because the listing produces neither.
  login->FileQueue = RemoteFiles();
  ASSERT_EQ(login->FileQueue.size(), 5u);
  login->FileQueue.push_back(".");
  login->FileQueue.push_back("..");
  login->DownloadAll();
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(server.Commands().back(), "RETR good.txt") << "nothing else was asked for";
  for (const std::string& line : {"Not downloaded: .. (the name is \"..\")", "Not downloaded: . (the name is \".\")",
                                  "Not downloaded: ../../.profile (the name holds \"/\")",
                                  "Not downloaded: sub/x.txt (the name holds \"/\")",
                                  "Not downloaded: a\\b.txt (the name holds \"\\\")",
                                  "Not downloaded: C:evil.txt (the name begins with a drive)"})
    EXPECT_TRUE(Logged(line)) << line;
  // The one expected new file is removed from the snapshot, so whatever else differs from before
  // was written by the run.
  auto after = AllFiles();
  const std::string good = driveC.filePath("dl/sub/good.txt").toStdString();
  EXPECT_EQ(after[good], "good");
  after.erase(good);
  EXPECT_EQ(after, before) << "nothing else was written";
  ExpectRunEnded();
}

TEST_F(TransferRuns, ADataConnectionDroppedHalfwayKeepsThePartForAResumeAndTheRunGoesOn) {
  FakeFtpServer server;
  ScriptConnect(server, "");
  server.Expect("TYPE I").Reply("200 Type I");
  // b.bin is scripted before a.bin because the run takes the queue from its end; its data
  // connection ends after 5 of 10 bytes and the reply is 426.
  server.Expect("SIZE b.bin")
      .Reply("213 10")
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("RETR b.bin")
      .Reply("150 Opening")
      .ConnectData()
      .SendData("12345")
      .EndDataAndAwaitClose()
      .Reply("426 Connection closed; transfer aborted.");
  ScriptRetrieve(server, "a.bin", "abc");
  // The resume, in a run of its own.
  server.Expect("TYPE I")
      .Reply("200 Type I")
      .Expect("SIZE b.bin")
      .Reply("213 10")
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("REST 5")
      .Reply("350 Restarting")
      .Expect("RETR b.bin")
      .Reply("150 Opening")
      .ConnectData()
      .SendData("67890")
      .CloseData()
      .Reply("226 Done");
  ConnectTo(server);

  login->FileQueue = {"a.bin", "b.bin"};
  login->DownloadAll();
  EXPECT_TRUE(Logged("Done (request=GetAsync  error code=426)"));
  // Panel 3 shows the server's reply text, while the 426 brings up no message box.
  EXPECT_EQ(transfer->StatusBar1->PanelText(3), "426 Connection closed; transfer aborted.");
  EXPECT_EQ(ReadFileText(LocalPath("a.bin")), "abc");
  EXPECT_EQ(ReadFileText(LocalPath("b.bin")), "12345");
  EXPECT_TRUE(TestDialogs().Messages().empty()) << "426 shows no message box";
  ExpectRunEnded();

  login->FileQueue = {"b.bin"};
  // b.bin now exists locally, so the resume question is asked and answered Yes.
  TestDialogs().QueueConfirm(true);
  login->DownloadAll();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_TRUE(Logged("Done (request=RestGetAsync  error code=0)"));
  EXPECT_EQ(ReadFileText(LocalPath("b.bin")), "1234567890");
  ExpectRunEnded();
}

TEST_F(TransferRuns, ADownloadThatEndsShortOfItsSizeIsReportedInABoxAndTheRunGoesOn) {
  FakeFtpServer server;
  ScriptConnect(server, "");
  server.Expect("TYPE I").Reply("200 Type I");
  // SIZE announces 10 while only 5 bytes are sent, so the run reports the short transfer as error
  // 500 and, unlike a 426, in a message box.
  ScriptRetrieve(server, "b.bin", "12345", 10);
  ScriptRetrieve(server, "a.bin", "abc");
  ConnectTo(server);
  login->FileQueue = {"a.bin", "b.bin"};
  login->DownloadAll();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_TRUE(Logged("Done (request=GetAsync  error code=500)"));
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Error =  (received 5 of 10 bytes)"});
  EXPECT_EQ(transfer->StatusBar1->PanelText(3), "received 5 of 10 bytes");
  EXPECT_EQ(ReadFileText(LocalPath("a.bin")), "abc");
  ExpectRunEnded();
}

TEST_F(TransferRuns, WhenTheConnectionDropsTheLogNamesEveryFileNotTransferred) {
  FakeFtpServer server;
  ScriptConnect(server, "");
  // The control connection closes in the middle of c.txt, so a.txt and b.txt, still queued, are
  // never asked for.
  server.Expect("TYPE I")
      .Reply("200 Type I")
      .Expect("SIZE c.txt")
      .Reply("213 10")
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("RETR c.txt")
      .Reply("150 Opening")
      .ConnectData()
      .SendData("12345")
      .CloseControl();
  ConnectTo(server);
  login->FileQueue = {"a.txt", "b.txt", "c.txt"};
  login->DownloadAll();
  ASSERT_TRUE(server.WaitDone());

  EXPECT_TRUE(Logged("Not transferred, the connection is closed: b.txt"));
  EXPECT_TRUE(Logged("Not transferred, the connection is closed: a.txt"));
  EXPECT_FALSE(QFile::exists(driveC.filePath("a.txt")));
  EXPECT_FALSE(QFile::exists(driveC.filePath("b.txt")));
  // The closed connection shows as "Not Connected" rather than "Connected".
  ExpectRunEnded("Not Connected");
}

TEST_F(TransferRuns, WithoutALocalFolderADownloadRunRefusesAndSendsNothing) {
  FakeFtpServer server;
  ScriptConnect(server, "-rw-r--r--   1 owner    group           4 Mar 14 12:30 file.txt\r\n");
  ConnectTo(server);
  ASSERT_TRUE(server.WaitDone());
  // The number of commands after the connect; the refused run must add none.
  const std::size_t sent = server.Commands().size();
  // With no current item, GetSelectedPath answers "?", which the run takes as no folder chosen.
  transfer->LocalDirTree->setCurrentItem(nullptr);
  ASSERT_EQ(transfer->LocalDirTree->GetSelectedPath(), "?");
  const auto before = AllFiles();

  login->FileQueue = {"file.txt"};
  login->DownloadAll();
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Select a folder in the local tree to download into."});
  EXPECT_EQ(server.Commands().size(), sent);
  EXPECT_EQ(AllFiles(), before);
  EXPECT_EQ(login->QueueCount, 0);
}

TEST_F(TransferRuns, AnUploadRunWithAnEmptyQueueSendsNoFile) {
  FakeFtpServer server;
  ScriptConnect(server, "");
  // The run changes into the folder and sets the type, then lists the folder again.
  server.Expect("CWD /").Reply("250 Changed").Expect("PWD").Reply("257 \"/\"").Expect("TYPE I").Reply("200 Type I");
  server.Expect("CWD /").Reply("250 Changed").Expect("PWD").Reply("257 \"/\"");
  ScriptListing(server, "");
  ConnectTo(server);
  login->FileQueue.clear();
  login->UploadAll();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(Transfers(), Lines{});
  ExpectRunEnded();
}

TEST_F(TransferRuns, ARemoteTreeEmptiedWhileTheQuestionIsOpenIsNotListedAgain) {
  FakeFtpServer server;
  ScriptConnect(server, "-rw-r--r--   1 owner    group           4 Mar 14 12:30 b.txt\r\n");
  server.Expect("CWD /").Reply("250 Changed").Expect("PWD").Reply("257 \"/\"").Expect("TYPE I").Reply("200 Type I");
  server.ExpectPrefix("PORT ").Reply("200 Port ok").Expect("APPE b.txt").Reply("150 Go").ConnectData();
  server.ReceiveDataUntilClosed().Reply("226 Done");
  ConnectTo(server);
  WriteFileText(LocalPath("b.txt"), "more");
  // The user empties the remote views (a new connect) while the question is open, then answers Yes.
  struct EmptyingDialogs : platform::Dialogs {
    TTransferForm* form;
    void ShowMessage(const std::string&, const std::string&) override {}
    bool ConfirmYesNo(const std::string&) override {
      form->ClearRemoteViews();
      return true;
    }
    std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
  };
  auto dialogs = std::make_shared<EmptyingDialogs>();
  dialogs->form = transfer.get();
  // SetDialogs answers the dialogs it replaces, which are put back after the run so later checks
  // see the test dialogs again.
  const auto previous = platform::SetDialogs(dialogs);
  login->FileQueue = {"C:\\b.txt"};
  login->UploadAll();
  platform::SetDialogs(previous);
  ASSERT_TRUE(server.WaitDone());
  // The append still sends the whole local file.
  EXPECT_EQ(server.ReceivedData(), "more");
  EXPECT_EQ(transfer->RemoteTreeView->topLevelItemCount(), 0) << "nothing listed into a tree that is gone";
  ExpectRunEnded();
}

// --- Progress -------------------------------------------------------------------------

TEST_F(TransferRuns, TheProgressBarFollowsTheTransfer) {
  // Progress events are fed straight to FtpClient1Progress with byte counts, and the bar is read
  // after each one.
  const struct {
    const char* what;
    std::int64_t size;
    std::vector<std::int64_t> counts;  // one progress event each
    std::vector<int> bar;              // the bar after each
  } cases[] = {
      // Below 50 bytes the bar moves on every event, halves rounded to even.
      {"40 bytes", 40, {1, 3, 20, 40}, {2, 8, 50, 100}},
      // From 50 bytes on, on every 21st event only.
      {"1000 bytes",
       1000,
       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 21}},
      // An unknown size leaves the bar at 0; more than announced stops at 100.
      {"size unknown", 0, {10, 5000}, {0, 0}},
      {"more than announced", 40, {39, 80, 1000000}, {98, 100, 100}},
  };
  // Each case resets the bar, the active flag, the size and the tick count, the state that the
  // progress handler reads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    transfer->ProgressBar1->setValue(0);
    state.TransferActive = true;
    state.TransferSize = c.size;
    state.ProgressTicks = 0;
    std::vector<int> bar;
    for (const std::int64_t count : c.counts) {
      bool abort = false;
      // 39 of 40 bytes is 97.5%, rounded to 98; 80 of 40 stops at 100; in the 1000-byte case only
      // the 21st event, at 210 bytes, moves the bar, to 21.
      login->FtpClient1Progress(login->FtpClient1, count, abort);
      EXPECT_FALSE(abort);
      bar.push_back(transfer->ProgressBar1->value());
    }
    EXPECT_EQ(bar, c.bar);
  }
  // No transfer of the queue's running: nothing shown.
  state.TransferActive = false;
  state.TransferSize = 40;
  transfer->ProgressBar1->setValue(0);
  bool abort = false;
  login->FtpClient1Progress(login->FtpClient1, 20, abort);
  EXPECT_EQ(transfer->ProgressBar1->value(), 0);
}

// --- Names ----------------------------------------------------------------------------

TEST(LocalNames, OnlyAPlainNameMayNameAFileInTheLocalFolder) {
  // ForeignNameProblem answers nothing for an acceptable name, or the reason text for a refused
  // one.
  const struct {
    std::string name;
    std::optional<std::string> problem;
  } cases[] = {
      {"read me.txt", std::nullopt},
      {"..hidden", std::nullopt},
      {"...", std::nullopt},
      {"caf\xe9", std::nullopt},
      {"", "the name is empty"},
      {".", "the name is \".\""},
      {"..", "the name is \"..\""},
      {"../x", "the name holds \"/\""},
      {"/etc/passwd", "the name holds \"/\""},
      {"a\\b", "the name holds \"\\\""},
      {"c:x", "the name begins with a drive"},
      {std::string("a\0b", 3), "the name holds a NUL character"},
  };
  // The NUL case is built with an explicit length of 3, because a plain literal would end at the
  // NUL.
  for (const auto& c : cases) EXPECT_EQ(session::ForeignNameProblem(c.name), c.problem) << c.name;
  // FileNamePart keeps what follows the last backslash, or the whole string when there is none.
  EXPECT_EQ(session::FileNamePart("C:\\DIR\\a b.txt"), "a b.txt");
  EXPECT_EQ(session::FileNamePart("plain"), "plain");
  // Only the last part counts, so the dot in "DIR.X" is ignored and "README" gives no extension.
  EXPECT_EQ(session::FileExtension("C:\\DIR.X\\setup.EXE"), ".EXE");
  EXPECT_EQ(session::FileExtension("C:\\DIR.X\\README"), "");
  // A backslash is added only when one is missing, and an empty path stays empty.
  EXPECT_EQ(AppendSlash("C:\\DIR"), "C:\\DIR\\");
  EXPECT_EQ(AppendSlash("C:\\"), "C:\\");
  EXPECT_EQ(AppendSlash(""), "");
}
