// The download that the command line asks for, and local files opened with
// the shell.

#include <QDir>
#include <QFile>
#include <QUrl>

#include "SessionWindows.h"
#include "platform/Dialogs.h"
#include "tests/support/FileText.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"

using Lines = std::vector<std::string>;

namespace {

// The exact wording of the resume question; the table test compares the recorded dialog text
// against it character for character.
constexpr char kResumeQuestion[] = "Local file already exists! Do you whant to resume download ?";

// Adds two helpers to SessionWindows. One maps a name to the real file under driveC that an
// emulated "C:\" path stands for. The other reads back, as text, what the test shell was asked to
// launch.
class FileActions : public SessionWindows {
 protected:
  std::string LocalPath(const QString& name) const { return driveC.filePath(name).toStdString(); }
  Lines Launches() const {
    Lines launches;
    for (const auto& launch : TestShell().Launches()) launches.push_back(::testing::PrintToString(launch));
    return launches;
  }
};

// Dialogs whose question fails, as a broken dialog would.
class FailingQuestion : public platform::Dialogs {
 public:
  Lines messages;
  void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
  // Throwing instead of answering drives the download's error path; the failure test expects it to
  // end as the message "Error getting file. " with the local file untouched.
  bool ConfirmYesNo(const std::string&) override { throw std::runtime_error("no answer"); }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
};

}  // namespace

TEST_F(FileActions, TheCommandLineDownloadFetchesResumesOrKeepsTheLocalFile) {
  peers::PyFtpdServer server;
  ASSERT_TRUE(server.Start());
  std::string remote;
  for (int i = 0; i < 3000; ++i) remote += "line " + std::to_string(i) + "\n";  // text mode would change it
  ASSERT_TRUE(server.WriteFile("pub/file.txt", QByteArray::fromStdString(remote)));
  UseServer(server.Port(), server.UserName(), server.Password());
  login->ConnectButClick();
  ASSERT_TRUE(state.Connected);
  // UrlDir and UrlFile are set directly, and each case checks that the client's host file name
  // joins them as "/pub/" plus the file.
  state.CommandLine = {"ftp://127.0.0.1/pub/file.txt", "C:\\got.txt"};
  state.UrlDir = "/pub";
  const std::string local = LocalPath("got.txt");

  // With no local file the download is a plain GET. An existing prefix is resumed with REST after
  // a yes, and a no stops after the size request. A missing remote file fails with 550 either way,
  // and the local file is never created or changed.
  const struct {
    const char* what;
    const char* remoteFile;
    std::optional<std::string> before;  // the local file's bytes, if it exists
    std::optional<bool> answer;         // to the resume question
    std::optional<std::string> after;
    const char* lastRequest;
  } cases[] = {
      {"new file", "file.txt", std::nullopt, std::nullopt, remote, "Done (request=GetAsync  error code=0)"},
      {"resumed", "file.txt", remote.substr(0, 10000), true, remote, "Done (request=RestGetAsync  error code=0)"},
      {"kept", "file.txt", "mine", false, "mine", "Done (request=SizeAsync  error code=0)"},
      {"refused, kept", "missing.txt", "mine", true, "mine", "Done (request=RestGetAsync  error code=550)"},
      {"refused, nothing written", "missing.txt", std::nullopt, std::nullopt, std::nullopt,
       "Done (request=GetAsync  error code=550)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDialogs().Clear();
    QFile::remove(QString::fromStdString(local));
    if (c.before) WriteFileText(local, *c.before);
    // An answer is queued only where the question is expected, and the history check below then
    // requires exactly that one question.
    if (c.answer) TestDialogs().QueueConfirm(*c.answer);
    state.UrlFile = c.remoteFile;
    login->DownloadFromCommandLine();

    // "<missing>" is how ReadFileText reports an absent file, so a refused fetch must not leave
    // even an empty file.
    EXPECT_EQ(ReadFileText(local), c.after ? *c.after : "<missing>");
    const Lines log = Log();
    EXPECT_EQ(Dialogue().back(), c.lastRequest);
    EXPECT_EQ(login->FtpClient1->HostFileName(), std::string("/pub/") + c.remoteFile);
    if (c.answer) {
      ASSERT_EQ(TestDialogs().History().size(), 1u);
      EXPECT_EQ(TestDialogs().History()[0].text, kResumeQuestion);
    }
    EXPECT_TRUE(TestDialogs().Messages().empty()) << "550 shows no message box";
    // Whatever the outcome, the transfer must be over, the status back to "Connected" and the
    // progress bar reset.
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(transfer->StatusBar1->PanelText(1), "Connected");
    EXPECT_EQ(transfer->ProgressBar1->value(), 0);
  }
}

// No server is needed: the local file exists, so the resume question comes first, and its
// exception must be caught and reported.
TEST_F(FileActions, AFailureDuringTheCommandLineDownloadIsReported) {
  WriteFileText(LocalPath("got.txt"), "mine");
  state.CommandLine = {"ftp://127.0.0.1/file.txt", "C:\\got.txt"};
  state.UrlFile = "file.txt";
  auto dialogs = std::make_shared<FailingQuestion>();
  // SetDialogs returns the dialogs it replaces; restoring them at once keeps later checks and
  // tests on the test dialogs.
  const auto previous = platform::SetDialogs(dialogs);
  login->DownloadFromCommandLine();
  platform::SetDialogs(previous);
  EXPECT_EQ(dialogs->messages, Lines{"Error getting file. "});
  EXPECT_EQ(ReadFileText(LocalPath("got.txt")), "mine");
  EXPECT_FALSE(state.TransferActive);
}

TEST_F(FileActions, ProgramsAreStartedAndOtherFilesOpened) {
  for (const char* name : {"notes.txt", "setup.EXE", "my tool.exe", "archive.exe.txt"}) WriteFileText(LocalPath(name), "x");
  login->OpenWithShell("C:\\notes.txt");
  login->OpenWithShell("C:\\setup.EXE");
  login->OpenWithShell("C:\\my tool.exe");
  login->OpenWithShell("C:\\archive.exe.txt");
  const auto url = [&](const char* name) { return "open " + QUrl::fromLocalFile(driveC.filePath(name)).toString().toStdString(); };
  // Only a final ".exe", in any case and even with a space in the name, is run by its path;
  // everything else, "archive.exe.txt" included, is opened through a file URL.
  EXPECT_EQ(Launches(), (Lines{url("notes.txt"), "run " + LocalPath("setup.EXE"), "run " + LocalPath("my tool.exe"),
                               url("archive.exe.txt")}));
  EXPECT_TRUE(TestDialogs().Messages().empty());
}

TEST_F(FileActions, APathOver1023CharactersIsRefusedNotCut) {
  // Folders nest so that the path can exist.
  std::string path = "C:";
  QString native = driveC.path();
  // Each step adds 61 characters. Starting from "C:", 15 steps are needed to pass 900, giving 917
  // characters and leaving 1023 - 917 - 1 = 105 for the file name.
  while (path.size() < 900) {
    path += "\\" + std::string(60, 'd');
    native += "/" + QString(60, 'd');
  }
  ASSERT_TRUE(QDir().mkpath(native));
  const std::string fits = path + "\\" + std::string(1023 - path.size() - 1, 'f');
  const std::string tooLong = fits + "x";
  // Both files really exist, so a refusal can only come from the length check and not from a
  // missing file.
  WriteFileText((native + "/" + QString::fromStdString(fits.substr(path.size() + 1))).toStdString(), "fits");
  WriteFileText((native + "/" + QString::fromStdString(tooLong.substr(path.size() + 1))).toStdString(), "long");
  ASSERT_EQ(fits.size(), 1023u);

  // The 1024-character path must be refused outright; cutting it to 1023 characters would open the
  // other file, which exists.
  login->OpenWithShell(tooLong);
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Cannot open a file whose path is longer than 1023 characters."});
  EXPECT_TRUE(Launches().empty());
  login->OpenWithShell(fits);
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_TRUE(Launches()[0].starts_with("open file://"));
}
