// The transfer queue's rules without a window: the order of a run, the
// questions it asks, an upload's size as the file system gives it, names in
// lower case both ways, the folder listed again and the local files shown
// anew when a run ends, and a queue that changes while a question is open.

#include <QDir>

#include <functional>
#include <map>
#include <memory>

#include "platform/Dialogs.h"
#include "tests/session/LoneSession.h"
#include "tests/support/FileText.h"
#include "tests/support/FtpScripts.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/TestPlatform.h"

using peers::FakeFtpServer;
using Action = platform::ExistingFileAction;

namespace {

// Dialog texts are compared for exact equality, so these must match what the session asks word for
// word.
constexpr char kAppendQuestion[] = "File allready exists, do you whant to append upload ? ";
constexpr char kResumeQuestion[] = "Local file already exists! Do you whant to resume download ? ";

// The transfer commands sent, in order.
Lines Transfers(const LoneSession& lone) {
  // Only the transfer commands are kept, so login and listing traffic in the log do not affect the
  // comparisons.
  Lines sent;
  for (const std::string& line : lone.view.Of("log"))
    for (const char* command : {"> STOR ", "> APPE ", "> RETR ", "> REST "})
      if (line.starts_with(command)) sent.push_back(line);
  return sent;
}

// Answers the existing file's questions in turn, running something while each
// is open as a user's clicks would.
class AnsweringDialogs : public platform::Dialogs {
 public:
  std::vector<platform::ExistingFileAction> answers;
  std::function<void()> whileAsked;
  Lines asked;

  void ShowMessage(const std::string& text, const std::string&) override { ADD_FAILURE() << "message " << text; }
  bool ConfirmYesNo(const std::string& text) override {
    ADD_FAILURE() << "question " << text;
    return false;
  }
  std::string InputBox(const std::string&, const std::string& prompt, const std::string&) override {
    ADD_FAILURE() << "input box " << prompt;
    return {};
  }
  platform::ExistingFileAnswer AskAboutExistingFile(const platform::ExistingFileQuestion& question) override {
    asked.push_back(question.text);
    if (whileAsked) whileAsked();
    // With no answers left, a default-constructed answer is returned.
    if (answers.empty()) return {};
    const platform::ExistingFileAction answer = answers.front();
    answers.erase(answers.begin());
    return {answer, false};
  }
};

class QueueRulesReal : public RealServerSession {
 protected:
  void SetUp() override {
    RealServerSession::SetUp();
    if (HasFatalFailure()) return;
    // The user selects the folder where the server takes uploads: it is listed, and current.
    lone.view.remoteFolder = server->WritableDir();
    // Listing the writable folder makes it the session's current remote folder before any upload.
    ASSERT_TRUE(lone.session.ListFolder(server->WritableDir()));
  }
  // A file of the writable folder, below the server's root.
  QString Writable(const std::string& name) const {
    // mid(1) drops the leading slash. QDir::filePath returns an absolute second part unchanged, so
    // the path must be relative to join onto the server's root.
    return QDir(QString::fromStdString(server->WritableDir()).mid(1)).filePath(QString::fromStdString(name));
  }
  std::string ServerPath(const std::string& name) const {
    return QDir(server->Root()).filePath(Writable(name)).toStdString();
  }
  ::testing::AssertionResult PutOnServer(const std::string& name, const std::string& bytes) const {
    return server->WriteFile(Writable(name), QByteArray::fromStdString(bytes));
  }
};

}  // namespace

TEST_P(QueueRulesReal, AnUploadRunSendsTheFilesAsTheyAreOnDiskAndAsksBeforeAppendingToAListedName) {
  ASSERT_TRUE(PutOnServer("b.txt", "old b|"));
  ASSERT_TRUE(PutOnServer("c.txt", "old c"));
  const std::map<std::string, std::string> files = {
      {"a.txt", std::string(70000, 'a')}, {"b.txt", "new b"}, {"c.txt", "new c"}};
  for (const auto& [name, bytes] : files) WriteFileText(LocalPath(name), bytes);
  // The remote list shows b and c; it shows no sizes of local files, and none are needed.
  lone.view.remoteFiles = {"b.txt", "c.txt"};
  // The run takes the queue from its end, so the first answer goes to c.txt and the second to
  // b.txt.
  TestDialogs().QueueExistingFile(Action::Skip);      // c: passed over
  TestDialogs().QueueExistingFile(Action::Continue);  // b: appended
  lone.session.FileQueue = {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"};
  lone.session.UploadAll();

  // The skipped c.txt sends no command; b.txt is appended and a.txt stored new.
  EXPECT_EQ(Transfers(lone), (Lines{"> APPE b.txt", "> STOR a.txt"}));
  ASSERT_EQ(TestDialogs().History().size(), 2u);
  for (const auto& question : TestDialogs().History()) EXPECT_EQ(question.text, kAppendQuestion);
  // A comparison through EXPECT_TRUE avoids printing 70000 bytes on failure.
  EXPECT_TRUE(ReadFileText(ServerPath("a.txt")) == files.at("a.txt"));
  EXPECT_EQ(ReadFileText(ServerPath("b.txt")), "old b|new b");
  EXPECT_EQ(ReadFileText(ServerPath("c.txt")), "old c");
  // Each file ends before the next one starts.
  const Lines status = lone.view.Of("status");
  ASSERT_GE(status.size(), 6u);
  EXPECT_EQ(Lines(status.end() - 6, status.end()),
            (Lines{"Uploading : C:\\c.txt", "Connected", "Uploading : C:\\b.txt", "Connected", "Uploading : C:\\a.txt",
                   "Connected"}));
  // a.txt is uploaded last, so its on-disk size is what remains in TransferSize.
  EXPECT_EQ(lone.state.TransferSize, 70000) << "the last file's size, from the file system";
  // The run ends by listing the folder it uploaded into, once.
  EXPECT_EQ(lone.view.Events.back(), "list-again " + server->WritableDir());
  EXPECT_EQ(lone.view.Of("list-again").size(), 1u);
  const Lines log = lone.view.Of("log");
  EXPECT_NE(std::find(log.begin(), log.end(), "Files transferred: 2, skipped: 1, failed: 0"), log.end());
  // At the end the progress is reset to 0, the run is no longer active and the queue is empty.
  EXPECT_EQ(lone.view.Of("progress").back(), "0");
  EXPECT_FALSE(lone.state.TransferActive);
  EXPECT_EQ(lone.session.QueueCount, 0);
}

TEST_P(QueueRulesReal, NamesGoUpAndComeDownInLowerCaseOnlyWhenTheUserAsks) {
  ASSERT_TRUE(QDir(driveC.path()).mkpath("up"));
  WriteFileText(LocalPath("up/Read Me.TXT"), "read me");
  ASSERT_TRUE(PutOnServer("Notes.TXT", "notes"));
  // The folder is spelled "C:\\DOWN" while the disk holds "down", so local names must match in any
  // case.
  lone.view.localFolder = "C:\\DOWN";
  const struct {
    bool lower;
    const char* uploaded;
    const char* downloaded;
  } cases[] = {{false, "Read Me.TXT", "Notes.TXT"}, {true, "read me.txt", "notes.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lower ? "lower case" : "as they are");
    // A local name answers to any case: the folder starts empty each time.
    ASSERT_TRUE(QDir(driveC.filePath("down")).removeRecursively());
    ASSERT_TRUE(QDir(driveC.path()).mkpath("down"));
    lone.view.choices.ForceLowercase = c.lower;
    lone.session.FileQueue = {"C:\\UP\\Read Me.TXT"};
    lone.session.UploadAll();
    EXPECT_EQ(ReadFileText(ServerPath(c.uploaded)), "read me");
    lone.session.FileQueue = {"Notes.TXT"};
    lone.session.DownloadAll();
    EXPECT_EQ(ReadFileText(LocalPath(std::string("down/") + c.downloaded)), "notes");
    EXPECT_EQ(lone.view.Events.back(), "local-files") << "the local list shows what arrived";
  }
  // Only the upload's name is lower-cased on the wire. The download still requests Notes.TXT, and
  // only the local file takes the lower-case name.
  EXPECT_EQ(Transfers(lone), (Lines{"> STOR Read Me.TXT", "> RETR Notes.TXT", "> STOR read me.txt", "> RETR Notes.TXT"}));
  EXPECT_EQ(lone.view.Of("local-files").size(), 2u) << "once per run";
  EXPECT_TRUE(TestDialogs().History().empty());
}

TEST_P(QueueRulesReal, ADownloadRunResumesOrPassesOverAFileThatExistsAsTheUserAnswers) {
  ASSERT_TRUE(QDir(driveC.path()).mkpath("dl"));
  // The trailing backslash must not be doubled when a name is joined, as the status text below
  // shows.
  lone.view.localFolder = "C:\\DL\\";
  const std::string two(200000, '2');
  ASSERT_TRUE(PutOnServer("one.txt", "one"));
  ASSERT_TRUE(PutOnServer("two.bin", two));
  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resumed" : "passed over");
    TestDialogs().Clear();
    lone.view.Events.clear();
    // Removing one.txt leaves two.bin, holding its first 50000 bytes, as the only file that raises
    // the question.
    QFile::remove(QString::fromStdString(LocalPath("dl/one.txt")));
    WriteFileText(LocalPath("dl/two.bin"), two.substr(0, 50000));
    TestDialogs().QueueExistingFile(resume ? Action::Continue : Action::Skip);
    lone.session.FileQueue = {"one.txt", "two.bin"};
    lone.session.DownloadAll();

    // A resume sends REST with the local length before RETR. two.bin goes first because the queue
    // is taken from its end.
    EXPECT_EQ(Transfers(lone), resume ? (Lines{"> REST 50000", "> RETR two.bin", "> RETR one.txt"})
                                      : (Lines{"> RETR one.txt"}));
    EXPECT_EQ(TestDialogs().History().size(), 1u);
    EXPECT_EQ(TestDialogs().History()[0].text, kResumeQuestion);
    EXPECT_TRUE(ReadFileText(LocalPath("dl/two.bin")) == (resume ? two : two.substr(0, 50000)));
    EXPECT_EQ(ReadFileText(LocalPath("dl/one.txt")), "one");
    const Lines log = lone.view.Of("log");
    EXPECT_NE(std::find(log.begin(), log.end(), "Filenames count: 2"), log.end());
    EXPECT_EQ(lone.view.Of("status").front(), "Downloading : C:\\DL\\two.bin");
    EXPECT_EQ(lone.view.Of("local-files").size(), 1u);
    EXPECT_EQ(lone.session.QueueCount, 0);
  }
}

// Each test runs once against each real server kind.
INSTANTIATE_TEST_SUITE_P(Peers, QueueRulesReal, ::testing::ValuesIn(peers::RealFtpServerKinds()),
                         peers::FtpServerKindName);

TEST_F(SessionLogic, AQueueShortenedWhileAQuestionIsOpenIsTakenNoFurtherThanItsEnd) {
  FakeFtpServer server;
  // The script has no SIZE b.txt, so a request for b.txt after the queue shrinks would break it.
  ScriptLogIn(server).Expect("PWD").Reply("257 \"/\"");
  server.Expect("TYPE I").Reply("200 Type I").Expect("SIZE c.txt").Reply("213 10");
  // c.txt exists here; while its question is open the queue becomes a.txt alone.
  server.Expect("SIZE a.txt")
      .Reply("213 1")
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("RETR a.txt")
      .Reply("150 Opening")
      .ConnectData()
      .SendData("a")
      .CloseData()
      .Reply("226 Done");
  server.Start();
  // The local c.txt holds 4 bytes while the server reports 10, which raises the resume question.
  WriteFileText(LocalPath("c.txt"), "mine");
  LoneSession lone;
  // The fake server's script holds no listing commands, so listings are turned off for this
  // session.
  lone.view.choices.DirectoryListings = false;
  lone.view.localFolder = "C:\\";
  lone.Connect(server.Port());
  auto dialogs = std::make_shared<AnsweringDialogs>();
  dialogs->answers = {Action::Skip};
  // While c.txt's question is open the queue becomes a.txt alone. The run then goes to a.txt and
  // never to b.txt, which no longer exists.
  dialogs->whileAsked = [&] { lone.session.FileQueue = {"a.txt"}; };
  // SetDialogs returns the dialogs in force, restored after the run so later tests see the test
  // dialogs again.
  const auto previous = platform::SetDialogs(dialogs);
  lone.session.FileQueue = {"a.txt", "b.txt", "c.txt"};
  lone.session.DownloadAll();
  platform::SetDialogs(previous);
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(Transfers(lone), Lines{"> RETR a.txt"});
  EXPECT_EQ(dialogs->asked, Lines{kResumeQuestion});
  EXPECT_EQ(ReadFileText(LocalPath("a.txt")), "a");
  EXPECT_EQ(ReadFileText(LocalPath("c.txt")), "mine");
  EXPECT_EQ(lone.session.QueueCount, 0);
  EXPECT_EQ(lone.view.Of("local-files").size(), 1u);
}

TEST_F(SessionLogic, WithoutALocalFolderADownloadRunSendsNothingAndLeavesTheLocalListAlone) {
  // "?" and an empty folder both count as no local folder.
  for (const char* folder : {"?", ""}) {
    SCOPED_TRACE(std::string("folder \"") + folder + "\"");
    TestDialogs().Clear();
    LoneSession lone;
    lone.view.localFolder = folder;
    lone.session.FileQueue = {"file.txt"};
    lone.session.DownloadAll();
    EXPECT_EQ(TestDialogs().Messages(), Lines{"Select a folder in the local tree to download into."});
    // Nothing is sent to a server and the local list is not refilled; only the message is shown.
    EXPECT_EQ(lone.view.Events, Lines{}) << "no request, no refill";
    EXPECT_EQ(lone.session.QueueCount, 0);
  }
}
