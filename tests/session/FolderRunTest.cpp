// The runs of whole folders without a window, and what every run shares: the
// order in which a folder's files and folders go, names that are not used,
// links, the folders made or used, the answer about existing files given for
// all files of a run, the account at a run's end, a run ended by the user,
// and a run of thousands of files that waits no deeper than a run of two.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <map>
#include <memory>

#include "tests/session/LoneSession.h"
#include "tests/support/FileText.h"
#include "tests/support/FtpScripts.h"
#include "tests/support/InetutilsFtpdServer.h"
#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VsftpdServer.h"

using peers::FakeFtpServer;
using Action = platform::ExistingFileAction;

namespace {

// The texts of the questions are compared exactly with what the dialogs show, character for
// character.
constexpr char kResumeQuestion[] = "Local file already exists! Do you whant to resume download ? ";
constexpr char kNoResumeQuestion[] =
    "Local file already exists! The local copy is the same size or larger. Overwrite it ? ";
constexpr char kAppendQuestion[] = "File allready exists, do you whant to append upload ? ";
const char* const kForAll = "For all files of this run";

// A line of a Unix listing: '-' a file, 'd' a folder, 'l' a link to target.
std::string Line(char type, const std::string& name, const std::string& target = {}) {
  // Every entry has the same owner, size and time, and only the type and name change. For example,
  // Line('d', "Sub") begins "drwxr-xr-x" and ends "Sub\r\n".
  const std::string mode = type == 'd' ? "drwxr-xr-x" : type == 'l' ? "lrwxrwxrwx" : "-rw-r--r--";
  return mode + "   1 owner    group           3 Mar 14 12:30 " + name + (target.empty() ? "" : " -> " + target) +
         "\r\n";
}

// A folder run's listing of a folder: it changes into it and lists it.
FakeFtpServer& ScriptFolder(FakeFtpServer& server, const std::string& folder, const std::string& listing) {
  // A folder is always entered with CWD before it is listed; ScriptListing scripts the listing
  // itself.
  return ScriptListing(server.Expect("CWD " + folder).Reply("250 Changed"), listing);
}

// Keeps the log's order, so comparing the result checks the order of the lines as well.
Lines LogLinesStarting(const LoneSession& lone, const std::string& start) {
  Lines lines;
  for (const std::string& line : lone.view.Of("log"))
    if (line.starts_with(start)) lines.push_back(line);
  return lines;
}

// Only a whole line that is exactly equal counts.
bool Logged(const LoneSession& lone, const std::string& line) {
  const Lines log = lone.view.Of("log");
  return std::find(log.begin(), log.end(), line) != log.end();
}

// A session logged in to the scripted server, which has been told what follows.
class ScriptedRun : public SessionLogic {
 protected:
  // Only the log-in and PWD are scripted here. Each test adds its own expectations before calling
  // Connect, which starts the server.
  ScriptedRun() { ScriptLogIn(server).Expect("PWD").Reply("257 \"/\""); }
  void Connect() {
    server.Start();
    lone.view.choices.DirectoryListings = false;
    lone.Connect(server.Port());
    ASSERT_TRUE(lone.state.Connected);
  }

  FakeFtpServer server;
  LoneSession lone;
};

}  // namespace

TEST_F(ScriptedRun, ADownloadTakesEachFoldersFilesByNameThenItsFoldersAndPassesOverWhatItMustNot) {
  // The listing is unsorted on purpose. It also holds ".", "..", a name with a slash, two links
  // and a folder named with a space.
  ScriptFolder(server, "/pub",
               Line('-', "b.txt") + Line('d', "Sub") + Line('-', "A.txt") + Line('d', ".") + Line('d', "..") +
                   Line('-', "../evil") + Line('l', "up", "..") + Line('l', "readme", "Sub/readme.txt") +
                   Line('d', "a dir"));
  // Each link is tried as a folder: one is, and is not followed; the other goes as a file.
  server.Expect("CWD /pub/up").Reply("250 Changed");
  // The 550 reply shows that readme is not a folder, so readme is downloaded as a file.
  server.Expect("CWD /pub/readme").Reply("550 Not a directory");
  // Folders go by name without regard to case: "a dir" comes before "Sub", although 'S' sorts
  // before 'a' by byte.
  ScriptFolder(server, "/pub/a dir", "");
  ScriptFolder(server, "/pub/Sub", Line('-', "readme.txt"));
  server.Expect("TYPE I").Reply("200 Type I");
  const std::map<std::string, std::string> files = {
      {"/pub/A.txt", "A"}, {"/pub/b.txt", "b"}, {"/pub/readme", "linked"}, {"/pub/Sub/readme.txt", "sub"}};
  // The order of the files: the folder's own files by name (A.txt, b.txt, readme), then those of
  // its folders.
  for (const char* name : {"/pub/A.txt", "/pub/b.txt", "/pub/readme", "/pub/Sub/readme.txt"})
    ScriptRetrieve(server, name, files.at(name));
  Connect();
  ASSERT_TRUE(QDir(driveC.path()).mkpath("dl"));
  // The remote folder itself is made below the target, so the files go to C:\DL\pub\.
  lone.session.DownloadFolderInto("/pub", "C:\\DL\\");
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(LogLinesStarting(lone, "get "),
            (Lines{"get /pub/A.txt C:\\DL\\pub\\A.txt", "get /pub/b.txt C:\\DL\\pub\\b.txt",
                   "get /pub/readme C:\\DL\\pub\\readme", "get /pub/Sub/readme.txt C:\\DL\\pub\\Sub\\readme.txt"}));
  for (const auto& [remote, bytes] : files) EXPECT_EQ(ReadFileText(LocalPath("dl" + remote)), bytes) << remote;
  EXPECT_TRUE(QFileInfo(driveC.filePath("dl/pub/a dir")).isDir()) << "an empty folder is made too";
  EXPECT_FALSE(QFileInfo::exists(driveC.filePath("dl/pub/up")));
  // "../evil" must not be written outside the run's folder.
  EXPECT_FALSE(QFileInfo::exists(driveC.filePath("dl/evil")));
  EXPECT_TRUE(Logged(lone, "Not downloaded: /pub/../evil (the name holds \"/\")"));
  EXPECT_TRUE(Logged(lone, "Not followed: /pub/up (a link to a folder)"));
  EXPECT_TRUE(Logged(lone, "Filenames count: 4"));
  // Four files came down; the one that failed is "../evil".
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: 4, skipped: 0, failed: 1"});
  EXPECT_EQ(LogLinesStarting(lone, "Failed: "), Lines{"Failed: /pub/../evil (the name holds \"/\")"});
  // The link's probe failing is an answer, not a failure; the run's own folder
  // changes neither list the folder nor bring the window forward.
  EXPECT_EQ(lone.state.LastErrorCode, 0);
  // The error view stays empty for the run.
  EXPECT_EQ(lone.view.Of("error"), Lines{});
  EXPECT_EQ(lone.view.Of("front").size(), 1u) << "only the connect's";
  // The last event is the local files being shown again once the run has ended.
  EXPECT_EQ(lone.view.Events.back(), "local-files");
  EXPECT_FALSE(lone.session.RunUnderWay());
}

TEST_F(ScriptedRun, AnUploadMakesTheFoldersThatAreMissingUsesThoseThereAndAsksAboutFilesThere) {
  const QDir up(driveC.filePath("up"));
  ASSERT_TRUE(up.mkpath("New") && up.mkpath("Old"));
  WriteFileText(LocalPath("up/A.txt"), "a");
  WriteFileText(LocalPath("up/b.txt"), "b");
  WriteFileText(LocalPath("up/New/x.txt"), "x");
  WriteFileText(LocalPath("up/Old/y.txt"), "y");
  // A link to a file goes up with its target's bytes; the link to "." and the pipe must not be
  // followed or read.
  ASSERT_TRUE(QFile::link("A.txt", up.filePath("ln.txt")));
  ASSERT_TRUE(QFile::link(".", up.filePath("loop")));
  ASSERT_EQ(::mkfifo(up.filePath("pipe").toLocal8Bit().constData(), 0600), 0);

  // /in holds "up" already; up holds Old and a b.txt.
  ScriptFolder(server, "/in", Line('d', "up"));
  ScriptFolder(server, "/in/up", Line('d', "Old") + Line('-', "b.txt"));
  ScriptFolder(server, "/in/up/Old", "");
  server.Expect("TYPE I").Reply("200 Type I");
  // b.txt has no STOR here: it exists on the server, and the Skip answer passes over it.
  ScriptStore(server, "/in/up/A.txt");
  ScriptStore(server, "/in/up/ln.txt");
  server.Expect("MKD /in/up/New").Reply("257 \"/in/up/New\" created");
  ScriptStore(server, "/in/up/New/x.txt");
  ScriptStore(server, "/in/up/Old/y.txt");
  Connect();
  lone.view.remoteFolder = "/in";
  // The one question, about b.txt, is answered with Skip.
  TestDialogs().QueueExistingFile(Action::Skip);
  lone.session.UploadToFolder({"C:\\UP\\"}, "/in");
  ASSERT_TRUE(server.WaitDone());

  // The received bytes are "a" from A.txt, "a" again through ln.txt, then "x" and "y", which gives
  // "aaxy".
  EXPECT_EQ(server.ReceivedData(), "aaxy");
  // b.txt is logged like the others, though it was skipped.
  EXPECT_EQ(LogLinesStarting(lone, "put "),
            (Lines{"put C:\\up\\A.txt /in/up/A.txt", "put C:\\up\\b.txt /in/up/b.txt", "put C:\\up\\ln.txt /in/up/ln.txt",
                   "put C:\\up\\New\\x.txt /in/up/New/x.txt", "put C:\\up\\Old\\y.txt /in/up/Old/y.txt"}));
  ASSERT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_EQ(TestDialogs().History()[0].text, kAppendQuestion);
  // This run has more than one file, so the answer for all files of the run is offered.
  EXPECT_EQ(TestDialogs().History()[0].choices, (Lines{"Append", "Overwrite", "Skip", kForAll}));
  EXPECT_TRUE(Logged(lone, "Not followed: C:\\up\\loop (a link to a folder)"));
  EXPECT_TRUE(Logged(lone, "Not uploaded: C:\\up\\pipe (it is no regular file)"));
  // Four files went up, b.txt was skipped, and the pipe failed.
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: 4, skipped: 1, failed: 1"});
  // The folder shown is listed again once, when the run has ended.
  EXPECT_EQ(lone.view.Of("list-again"), Lines{"/in"});
  EXPECT_EQ(lone.view.Events.back(), "list-again /in");
}

TEST_F(ScriptedRun, AnAbortedRunStartsNoFurtherFileAndSaysHowManyWereNotStarted) {
  ScriptFolder(server, "/f", Line('-', "1") + Line('-', "2") + Line('-', "3"));
  server.Expect("TYPE I").Reply("200 Type I");
  ScriptRetrieve(server, "/f/1", "one");
  ScriptRetrieve(server, "/f/2", "two");
  Connect();
  // The user ends the run while the second file is starting; that file goes on to its end.
  lone.view.onEvent = [&](const std::string& event) {
    // Ends the run once the second file's status appears. That file has already started and
    // finishes; the third is never asked for.
    if (event == "status Downloading : C:\\f\\2") lone.session.AbortRun();
  };
  lone.session.DownloadFolder("/f", "C:\\f");
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(ReadFileText(LocalPath("f/2")), "two");
  EXPECT_FALSE(QFile::exists(driveC.filePath("f/3")));
  // The one file not started is counted separately from skipped and failed files.
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: 2, skipped: 0, failed: 0, not started: 1"});
  EXPECT_EQ(LogLinesStarting(lone, "Not transferred"), Lines{}) << "the user ended it: no file is named";
  EXPECT_FALSE(lone.session.RunUnderWay());
}

TEST_F(ScriptedRun, ALinkToAFolderIsNeverEnteredAndAFolderThatCannotBeListedFailsWithItsReason) {
  ScriptFolder(server, "/top", Line('d', "locked") + Line('l', "self", ".") + Line('-', "ok"));
  // The CWD succeeds, so "self" is a link to a folder; it is not entered, and nothing is made for
  // it.
  server.Expect("CWD /top/self").Reply("250 Changed");
  // A folder that cannot be entered fails with the server's own reply as its reason.
  server.Expect("CWD /top/locked").Reply("550 Permission denied");
  ScriptListing(server, "");  // the run lists on, and throws the listing away
  server.Expect("TYPE I").Reply("200 Type I");
  ScriptRetrieve(server, "/top/ok", "ok");
  Connect();
  lone.session.DownloadFolder("/top", "C:\\top");
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(ReadFileText(LocalPath("top/ok")), "ok");
  EXPECT_FALSE(QFileInfo::exists(driveC.filePath("top/self")));
  // Only the locked folder is named among the failures; the link is not one of them.
  EXPECT_EQ(LogLinesStarting(lone, "Failed: "), Lines{"Failed: /top/locked (550 Permission denied)"});
  EXPECT_EQ(lone.state.LastErrorCode, 550) << "a failed listing is recorded as any failure";
}

// --- Runs waiting one level deep ---------------------------------------------------------

namespace {

// How deep the waits of blocking calls were nested during a run of this many files.
int DeepestWaitOfARun(int files, bool folderRun, const std::string& driveC) {
  FakeFtpServer server;
  ScriptLogIn(server).Expect("PWD").Reply("257 \"/\"");
  std::string listing;
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) {
    // The names are padded to one width, so their order as strings matches their numbers: f100000,
    // f100001 up to f101999.
    names.push_back("f" + std::to_string(100000 + i));
    listing += Line('-', names.back());
  }
  std::sort(names.begin(), names.end());
  // A folder run lists /many first, while the queue's run fetches bare names with no listing.
  if (folderRun) ScriptFolder(server, "/many", listing);
  server.Expect("TYPE I").Reply("200 Type I");
  // The queue's run takes its entries from the last.
  if (!folderRun) std::reverse(names.begin(), names.end());
  for (const std::string& name : names) ScriptRetrieve(server, folderRun ? "/many/" + name : name, "x");
  server.Start();
  // Each run into a folder of its own.
  const std::string local = "run" + std::to_string(files) + (folderRun ? "f" : "q");
  EXPECT_TRUE(QDir(QString::fromStdString(driveC)).mkpath(QString::fromStdString(local)));
  LoneSession lone;
  lone.view.choices.DirectoryListings = false;
  lone.view.localFolder = "C:\\" + local;
  lone.Connect(server.Port());
  // Reset after the connect, so that waits during the log-in are not counted.
  lone.view.deepestWait = 0;
  if (folderRun) {
    lone.session.DownloadFolder("/many", "C:\\" + local);
  } else {
    lone.session.FileQueue = names;
    // The names are reversed back to ascending order. For [f100000, f100001], taking from the last
    // gives f100001 first, just as the script expects.
    std::reverse(lone.session.FileQueue.begin(), lone.session.FileQueue.end());
    lone.session.DownloadAll();
  }
  // A limit of 60000 is given to the wait, since two thousand files take far longer than a few.
  EXPECT_TRUE(server.WaitDone(60000));
  const std::string folder = driveC + "/" + local + "/";
  // Only the first and last files are read back; the line that follows checks the count for all of
  // them.
  EXPECT_EQ(ReadFileText(folder + names.front()), "x");
  EXPECT_EQ(ReadFileText(folder + names.back()), "x");
  const Lines log = lone.view.Of("log");
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Files transferred: " + std::to_string(files) + ", skipped: 0, failed: 0"),
            log.end());
  // At least one wait happened, so the comparison in the test is not trivially true.
  EXPECT_GT(lone.view.deepestWait, 0);
  return lone.view.deepestWait;
}

}  // namespace

// A run that nested one wait per file would show a depth that grows with the count, and 2000 files
// would then differ from 2.
TEST_F(SessionLogic, ARunOfTwoThousandFilesWaitsNoDeeperThanARunOfTwo) {
  for (const bool folderRun : {false, true}) {
    SCOPED_TRACE(folderRun ? "a folder's run" : "the queue's run");
    const int two = DeepestWaitOfARun(2, folderRun, driveC.path().toStdString());
    const int many = DeepestWaitOfARun(2000, folderRun, driveC.path().toStdString());
    EXPECT_EQ(many, two);
  }
}

// --- The answer for all files of a run, against real servers ------------------------------

namespace {

class AllFilesOfARun : public RealServerSession {};

}  // namespace

TEST_P(AllFilesOfARun, OneAnswerForAllServesEveryFileThatExistsAsFarAsItCan) {
  // a: half here, b: all here, c: here and longer, d: not here.
  const std::string a(30000, 'a'), b(20000, 'b'), c(100, 'c'), d(10, 'd');
  for (const auto& [name, bytes] : std::map<QString, std::string>{{"a", a}, {"b", b}, {"c", c}, {"d", d}})
    ASSERT_TRUE(server->WriteFile("four/" + name, QByteArray::fromStdString(bytes)));
  const std::string local = driveC.filePath("four").toStdString();
  const struct {
    const char* what;
    Action answer;
    const char* a;
    const char* b;
    const char* c;
    int transferred, skipped;
  } cases[] = {
      {"resume all", Action::Continue, "whole", "kept", "kept", 2, 2},
      {"overwrite all", Action::Overwrite, "whole", "whole", "whole", 4, 0},
      {"skip all", Action::Skip, "kept", "kept", "kept", 1, 3},
  };
  for (const auto& ca : cases) {
    SCOPED_TRACE(ca.what);
    TestDialogs().Clear();
    lone.view.Events.clear();
    // Each case starts from the same local copies, whatever the earlier case wrote.
    QDir(QString::fromStdString(local)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local)));
    const std::map<std::string, std::string> before = {
        {"a", a.substr(0, 12345)}, {"b", b}, {"c", c + "longer here"}};
    for (const auto& [name, bytes] : before) WriteFileText(local + "/" + name, bytes);
    // The answer is given for all files of the run, so it is asked for only once.
    TestDialogs().QueueExistingFile(ca.answer, true);
    lone.session.DownloadFolder("/four", "C:\\FOUR");

    ASSERT_EQ(TestDialogs().History().size(), 1u) << "asked once, about the first file there";
    // The first file there is a, which is smaller than the server's copy, so the question offers
    // resume.
    EXPECT_EQ(TestDialogs().History()[0].text, kResumeQuestion);
    EXPECT_EQ(TestDialogs().History()[0].choices, (Lines{"Resume", "Overwrite", "Skip", kForAll}));
    const std::map<std::string, std::string> whole = {{"a", a}, {"b", b}, {"c", c}};
    // "whole" means the server's bytes, and "kept" means the local copy from before the run.
    for (const auto& [name, expected] : std::map<std::string, const char*>{{"a", ca.a}, {"b", ca.b}, {"c", ca.c}})
      EXPECT_TRUE(ReadFileText(local + "/" + name) == (std::string(expected) == "whole" ? whole.at(name) : before.at(name)))
          << name;
    // d had no local copy, so it comes down whole in every case, without a question.
    EXPECT_EQ(ReadFileText(local + "/d"), d);
    EXPECT_EQ(LogLinesStarting(lone, "Files transferred"),
              Lines{"Files transferred: " + std::to_string(ca.transferred) + ", skipped: " + std::to_string(ca.skipped) +
                    ", failed: 0"});
  }
}

TEST_P(AllFilesOfARun, ResumeIsOfferedOnlyForALocalCopySmallerThanTheServersFile) {
  // The server's copy has 1000 bytes; the local copies are one byte less, the same size and one
  // byte more.
  ASSERT_TRUE(server->WriteFile("sizes/file", QByteArray(1000, 'f')));
  const struct {
    std::size_t local;
    const char* question;
    Lines choices;
  } cases[] = {
      {999, kResumeQuestion, {"Resume", "Overwrite", "Skip"}},
      {1000, kNoResumeQuestion, {"Overwrite", "Skip"}},
      {1001, kNoResumeQuestion, {"Overwrite", "Skip"}},
  };
  ASSERT_TRUE(QDir(driveC.path()).mkpath("sizes"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    TestDialogs().Clear();
    // With 999 bytes the question offers Resume. With 1000 or 1001 bytes it offers only Overwrite
    // or Skip.
    WriteFileText(LocalPath("sizes/file"), std::string(c.local, 'l'));
    // Skip leaves the local copy as it was, and the next case overwrites it anyway.
    TestDialogs().QueueExistingFile(Action::Skip);
    lone.session.DownloadFolder("/sizes", "C:\\SIZES");
    ASSERT_EQ(TestDialogs().History().size(), 1u);
    EXPECT_EQ(TestDialogs().History()[0].text, c.question);
    EXPECT_EQ(TestDialogs().History()[0].choices, c.choices) << "a run of one file: no answer for all";
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, AllFilesOfARun, ::testing::ValuesIn(peers::RealFtpServerKinds()),
                         peers::FtpServerKindName);

// --- Whole trees both ways, against every real server --------------------------------------

namespace {

// The real servers, plus three more kinds that are made with no arguments.
std::vector<peers::FtpServerKind> EveryServer() {
  std::vector<peers::FtpServerKind> kinds = peers::RealFtpServerKinds();
  kinds.push_back({"proftpd", [] { return std::make_unique<peers::ProftpdServer>(); }});
  kinds.push_back({"pureftpd", [] { return std::make_unique<peers::PureFtpdServer>(); }});
  kinds.push_back({"inetutils", [] { return std::make_unique<peers::InetutilsFtpdServer>(); }});
  return kinds;
}

class TreesBothWays : public AllFilesOfARun {};

// Every file below a folder, by its path there, with its bytes.
std::map<QString, std::string> FilesBelow(const QString& folder) {
  std::map<QString, std::string> files;
  // Only files are collected, hidden and system ones included; empty folders do not show, so they
  // are checked on their own.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Keys are paths below the folder, such as "sub/deeper/four.txt".
    files[QDir(folder).relativeFilePath(path)] = ReadFileText(path.toStdString());
  }
  return files;
}

// The paths and sizes of such files, for a failure's message.
std::string Described(const std::map<QString, std::string>& files) {
  std::string text;
  // For example, the text is "one.txt (5) " for the file holding "one\r\n".
  for (const auto& [path, bytes] : files) text += path.toStdString() + " (" + std::to_string(bytes.size()) + ") ";
  return text;
}

}  // namespace

TEST_P(TreesBothWays, ATreeComesDownAndGoesUpWholeAndAgainWithOneAnswer) {
  std::string binary(70000, '\0');
  // Since 7 and 256 share no factor, every byte value, zero included, occurs across the 70000
  // bytes, among them CR and LF.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 + (i % 13 == 0 ? '\r' : '\n'));
  const std::map<QString, std::string> tree = {{"one.txt", "one\r\n"},
                                               {"Two.bin", binary},
                                               {"sub/three.txt", "three"},
                                               {"sub/deeper/four.txt", "four"},
                                               {"with space/five six.txt", "five six"}};
  for (const auto& [path, bytes] : tree)
    ASSERT_TRUE(server->WriteFile("src/tree/" + path, QByteArray::fromStdString(bytes)));
  // The tree is written directly on disk below the server's root, so the links can be made beside
  // the files.
  const QDir remoteTree(QDir(server->Root()).filePath("src/tree"));
  ASSERT_TRUE(remoteTree.mkpath("empty"));
  ASSERT_TRUE(QFile::link("one.txt", remoteTree.filePath("link-to-file")));
  ASSERT_TRUE(QFile::link("sub", remoteTree.filePath("link-to-sub")));
  // The link inside sub/deeper leads back to that folder itself.
  ASSERT_TRUE(QFile::link(".", remoteTree.filePath("sub/deeper/loop")));
  ASSERT_TRUE(QDir(driveC.path()).mkpath("dl"));

  lone.session.DownloadFolderInto("/src/tree", "C:\\DL\\");
  std::map<QString, std::string> expected = tree;
  // The link to a file comes down as a copy of one.txt.
  expected["link-to-file"] = tree.at("one.txt");
  // pyftpdlib lists a link with MLSD as what it leads to: a link to a folder
  // is that folder to the client, and only one leading back up is told apart.
  const bool linksListed = GetParam().name != "pyftpdlib";
  // With pyftpdlib, link-to-sub comes down as a folder with its two files, which gives 8 files in
  // place of 6.
  if (!linksListed) {
    expected["link-to-sub/three.txt"] = tree.at("sub/three.txt");
    expected["link-to-sub/deeper/four.txt"] = tree.at("sub/deeper/four.txt");
  }
  // The count is 6 files for servers that list links, and 8 for pyftpdlib.
  const std::string files = std::to_string(expected.size());
  const auto downloaded = FilesBelow(driveC.filePath("dl/tree"));
  EXPECT_TRUE(downloaded == expected) << Described(downloaded);
  EXPECT_TRUE(QFileInfo(driveC.filePath("dl/tree/empty")).isDir());
  EXPECT_EQ(QFileInfo::exists(driveC.filePath("dl/tree/link-to-sub")), !linksListed);
  // The loop is never made, whichever way the server lists it.
  EXPECT_FALSE(QFileInfo::exists(driveC.filePath("dl/tree/sub/deeper/loop")));
  if (linksListed) {
    EXPECT_TRUE(Logged(lone, "Not followed: /src/tree/link-to-sub (a link to a folder)"));
    EXPECT_TRUE(Logged(lone, "Not followed: /src/tree/sub/deeper/loop (a link to a folder)"));
  } else {
    EXPECT_TRUE(Logged(lone, "Not followed: /src/tree/sub/deeper/loop (it lists as a folder above it does: a link back to it)"));
  }
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: " + files + ", skipped: 0, failed: 0"});
  EXPECT_TRUE(TestDialogs().History().empty());

  // Up again into the writable folder: the tree is made there.
  lone.view.Events.clear();
  // The local tree goes up below the writable folder, so the folder "tree" is made there.
  lone.session.UploadToFolder({"C:\\DL\\TREE\\"}, server->WritableDir());
  // The writable folder's leading "/" is dropped and the rest is joined to the root; "/upload"
  // would give the root's "upload/tree".
  const QString uploaded =
      QDir(QDir(server->Root()).filePath(QString::fromStdString(server->WritableDir()).mid(1))).filePath("tree");
  EXPECT_TRUE(FilesBelow(uploaded) == expected) << Described(FilesBelow(uploaded));
  EXPECT_TRUE(QFileInfo(uploaded + "/empty").isDir());
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: " + files + ", skipped: 0, failed: 0"});

  // And again: every file is there, one answer passes over them all.
  lone.view.Events.clear();
  // Skip is given for all files, so a single question covers every file that is already there.
  TestDialogs().QueueExistingFile(Action::Skip, true);
  lone.session.UploadToFolder({"C:\\DL\\TREE\\"}, server->WritableDir());
  EXPECT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_EQ(LogLinesStarting(lone, "> MKD"), Lines{}) << "the folders there are used";
  // No file goes up again, and every one of them counts as skipped.
  EXPECT_EQ(LogLinesStarting(lone, "Files transferred"), Lines{"Files transferred: 0, skipped: " + files + ", failed: 0"});
  EXPECT_TRUE(FilesBelow(uploaded) == expected) << Described(FilesBelow(uploaded));
}

INSTANTIATE_TEST_SUITE_P(Peers, TreesBothWays, ::testing::ValuesIn(EveryServer()), peers::FtpServerKindName);
