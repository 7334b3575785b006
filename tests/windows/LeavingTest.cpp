// Leaving and starting over: Exit, File/Exit, New, Abort and closing the
// window, with and without a session, and pressed while a download runs
// (inside its progress event, where the blocking calls are on the stack).

#include <QFile>
#include <QTimer>

#include "platform/Messages.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"
#include "tests/windows/SessionWindows.h"
#include "windows/Katalogstyrning.h"

using Lines = std::vector<std::string>;

namespace {

// 24 MiB, so the download is still running when its first progress event fires. The tests where
// the download is ended check that the local copy stays shorter than this.
constexpr int kBigFileSize = 24 * 1024 * 1024;

// Each test gets a PyFtpd server whose root holds big.bin, windows pointed at that server, and a
// timer that dismisses the login window. Presses that bring up the login window therefore come
// back instead of waiting for the user.
class Leaving : public SessionWindows {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    // The abort test expects the folder, once listed again, to hold just this file.
    ASSERT_TRUE(server.WriteFile("big.bin", QByteArray(kBigFileSize, 'x')));
    UseServer(server.Port(), server.UserName(), server.Password());
    transfer->LocalDirTree->OpenPath("C:\\");
    transfer->show();
    transfer->Timer1.stop();  // no start-up step: each test shows the login window itself
    // Closes the login window whenever it is shown modally.
    QObject::connect(&closeLogin, &QTimer::timeout, login, [this] {
      if (login->isVisible()) {
        ++loginShown;
        login->reject();
      }
    });
    closeLogin.start(10);
  }
  // Exit paths set the terminated flag. Clearing it here keeps one test's exit from making the
  // next test look already terminated.
  void TearDown() override { platform::SetApplicationTerminated(false); }

  void Connect() {
    login->ConnectButClick();
    ASSERT_TRUE(state.Connected);
  }
  bool Logged(const std::string& line) const {
    const Lines log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Both conditions are needed: a set flag with the window still visible, or the reverse, counts
  // as still running.
  bool Terminated() const { return platform::ApplicationTerminated() && !transfer->isVisible(); }

  // Drops big.bin onto the local list and runs press from inside the
  // download's first progress event; press is to end the download, or not.
  void PressDuringDownload(const std::function<void()>& press, bool endsIt = true) {
    Connect();
    // The old handler is kept and called from the wrapper, so the progress bar and the abort flag
    // still work. It is put back after the drop, because the wrapper captures pressed and press by
    // reference and must not outlive this call.
    const auto progress = login->FtpClient1->OnProgress;
    bool pressed = false;
    login->FtpClient1->OnProgress = [&, progress](QObject* Sender, std::int64_t Count, bool& Abort) {
      // The user's action arrives while the progress handler lets messages through.
      if (!pressed) QTimer::singleShot(0, transfer.get(), press);
      pressed = true;
      progress(Sender, Count, Abort);
    };
    for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i)
      transfer->RemoteListView->topLevelItem(i)->setSelected(true);
    // Returns only when the download has ended, whether it finished or the press cut it short.
    transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
    login->FtpClient1->OnProgress = progress;
    EXPECT_TRUE(pressed);
    // Whatever the press did, no transfer may still be flagged active once the drop has returned.
    EXPECT_FALSE(state.TransferActive);
    if (!endsIt) return;
    EXPECT_TRUE(Logged("Done (request=GetAsync  error code=426)")) << "the download was ended";
    EXPECT_LT(QFile(driveC.filePath("big.bin")).size(), kBigFileSize);
  }

  peers::PyFtpdServer server;
  QTimer closeLogin;
  int loginShown = 0;
};

}  // namespace

TEST_F(Leaving, ExitAsksOnlyWithASessionAndQuitsItOnYes) {
  const struct {
    const char* what;
    bool session;
    std::optional<bool> answer;  // to "Exit program ? "
    bool terminated;
    bool quit;
  } cases[] = {{"no session", false, std::nullopt, true, false},
               {"session, No", true, false, false, false},
               {"session, Yes", true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a clear flag and a shown window, because the previous case may have
    // hidden it.
    platform::SetApplicationTerminated(false);
    transfer->show();
    // Stopped again after show, as in SetUp, so no start-up step runs.
    transfer->Timer1.stop();
    if (c.session) Connect();
    transfer->Memo1->clear();
    TestDialogs().Clear();
    // A confirmation is queued only when the case expects a question. Without a session the
    // history must then stay empty, which proves Exit asked nothing.
    if (c.answer) TestDialogs().QueueConfirm(*c.answer);
    transfer->SpeedButton5->click();
    EXPECT_EQ(TestDialogs().History().size(), c.answer ? 1u : 0u);
    if (c.answer) EXPECT_EQ(TestDialogs().History().front().text, "Exit program ? ");
    EXPECT_EQ(Terminated(), c.terminated);
    EXPECT_EQ(Logged("> QUIT"), c.quit);
    // When the program stays open, the refused exit must leave the session as it was.
    if (!c.terminated) EXPECT_TRUE(state.Connected);
  }
}

TEST_F(Leaving, FileExitNeverAsksNorQuits) {
  Connect();
  transfer->Memo1->clear();
  transfer->Exit1->trigger();
  // Once the menu's own handling of the click has returned.
  EXPECT_FALSE(Terminated());
  // WaitUntil pumps the message loop until File/Exit's deferred termination has run.
  ASSERT_TRUE(peers::WaitUntil([this] { return Terminated(); }));
  // Unlike the Exit button with a session, File/Exit leaves without sending QUIT and without
  // asking.
  EXPECT_FALSE(Logged("> QUIT"));
  EXPECT_TRUE(TestDialogs().History().empty());
}

TEST_F(Leaving, NewAsksOnlyWithASessionThenShowsTheLoginWindow) {
  const struct {
    const char* what;
    bool session;
    std::optional<bool> answer;  // to "Exit current session ? "
    int loginShown;
  } cases[] = {{"no session", false, std::nullopt, 1}, {"session, No", true, false, 0}, {"session, Yes", true, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.session) Connect();
    // The count is reset per case. The timer rejects the login window each time it shows, so New
    // returns.
    loginShown = 0;
    transfer->Memo1->clear();
    TestDialogs().Clear();
    if (c.answer) TestDialogs().QueueConfirm(*c.answer);
    transfer->SpeedButton6->click();
    if (c.answer) EXPECT_EQ(TestDialogs().History().front().text, "Exit current session ? ");
    EXPECT_EQ(loginShown, c.loginShown);
    EXPECT_EQ(state.Connected, c.session && c.answer == false);
    EXPECT_EQ(Logged("> QUIT"), c.session && c.answer == true);
    EXPECT_FALSE(Terminated());
  }
}

TEST_F(Leaving, ExitDuringADownloadEndsItThenTheProgram) {
  TestDialogs().QueueConfirm(true);
  // The Yes is queued before the drop because the question comes up while the download is blocked
  // inside its progress event.
  PressDuringDownload([this] { transfer->SpeedButton5->click(); });
  EXPECT_TRUE(Terminated());
  EXPECT_FALSE(state.Connected);
  // The profile list must still be written on destruction after an exit taken mid-download.
  DestroyWindows();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(profileFile))) << "the profile list was saved";
}

TEST_F(Leaving, FileExitDuringADownloadEndsItThenTheProgram) {
  // File/Exit asks nothing, so no answer is queued.
  PressDuringDownload([this] { transfer->Exit1->trigger(); });
  EXPECT_TRUE(Terminated());
}

TEST_F(Leaving, ClosingTheWindowDuringADownloadEndsItThenTheProgram) {
  // Closing the window is expected to end the download and terminate just as Exit does, the saved
  // profile list included.
  PressDuringDownload([this] { transfer->close(); });
  EXPECT_TRUE(Terminated());
  DestroyWindows();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(profileFile)));
}

TEST_F(Leaving, NewDuringADownloadEndsItThenShowsTheLoginWindow) {
  TestDialogs().QueueConfirm(true);
  PressDuringDownload([this] { transfer->SpeedButton6->click(); });
  EXPECT_EQ(loginShown, 1);
  EXPECT_FALSE(state.Connected);
  EXPECT_FALSE(Terminated());
}

TEST_F(Leaving, AbortDuringADownloadEndsItAndConnectsAgain) {
  // Abort ends the download but then connects again and lists the folder anew, instead of leaving.
  PressDuringDownload([this] { transfer->SpeedButton1->click(); });
  EXPECT_TRUE(state.Connected);
  const Lines log = Log();
  const auto aborted = std::find(log.begin(), log.end(), "Done (request=GetAsync  error code=426)");
  // The search starts at the abort line so the first connect, earlier in the log, does not count.
  EXPECT_NE(std::find(aborted, log.end(), "Done (request=ConnectAsync  error code=0)"), log.end())
      << "connected again after the abort";
  EXPECT_EQ(RemoteFiles(), Lines{"big.bin"}) << "the folder is listed again";
  EXPECT_EQ(transfer->ProgressBar1->value(), 0);
  EXPECT_FALSE(Terminated());
}

// The drop arrives mid-download. Passing false skips the ended-download checks, since here the
// download must reach its full size.
TEST_F(Leaving, ADropDuringADownloadIsRefusedAndTheDownloadGoesOn) {
  WriteFileText(driveC.filePath("up.txt").toStdString(), "up");
  // Reads the local list again so up.txt is in it to be selected.
  transfer->LocalDirTreeChange();
  PressDuringDownload(
      [this] {
        transfer->LocalListView->topLevelItem(0)->setSelected(true);
        transfer->RemoteListViewDragDrop(transfer->RemoteListView, transfer->LocalListView);
      },
      false);
  EXPECT_EQ(TestDialogs().Messages(),
            std::vector<std::string>{"A transfer is under way. Drop the files again when it has ended."});
  EXPECT_TRUE(Logged("Done (request=GetAsync  error code=0)"));
  EXPECT_EQ(QFile(driveC.filePath("big.bin")).size(), kBigFileSize);
  // The refused drop must not turn into an upload later either.
  EXPECT_FALSE(Logged("> STOR up.txt"));
}
