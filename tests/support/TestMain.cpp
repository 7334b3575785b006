// Test entry: every test runs with a Qt application object on the offscreen
// platform, so widgets work and no test needs a display. Scripted dialogs and a
// recording shell are installed, so no test can show a real dialog or launch a
// program: a question nobody queued an answer for fails the test at once, and
// so does an answer left unused at its end. The drive table starts empty, so a
// Windows-form path reaches no real disk unless the test installs its own drives.
// Host names resolve through a table the test may fill, and the system beyond it.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/Resolvers.h"
#include "platform/Shell.h"
#include "tests/support/TestPlatform.h"

namespace {

std::shared_ptr<testsupport::ScriptedDialogs> dialogs;
std::shared_ptr<testsupport::RecordingShell> shell;
std::shared_ptr<testsupport::NameTable> names;

class ScriptChecker : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    dialogs->Clear();
    shell->Clear();
    names->Clear();
    platform::SetDialogs(dialogs);
    platform::SetShell(shell);
    platform::SetNameService(names);
    platform::SetDrives({});
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(dialogs->PendingAnswers(), 0u) << "dialog answers were queued but never asked for";
  }
};

}  // namespace

testsupport::ScriptedDialogs& TestDialogs() { return *dialogs; }
testsupport::RecordingShell& TestShell() { return *shell; }
testsupport::NameTable& TestNames() { return *names; }

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  dialogs = std::make_shared<testsupport::ScriptedDialogs>();
  dialogs->OnUnexpected = [](const std::string& what) { ADD_FAILURE() << "Unexpected dialog: " << what; };
  shell = std::make_shared<testsupport::RecordingShell>();
  names = std::make_shared<testsupport::NameTable>();
  // Appended after the result printer, so its end-of-test check is reported with the test.
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptChecker);
  const int result = RUN_ALL_TESTS();
  platform::SetDialogs(nullptr);
  platform::SetShell(nullptr);
  platform::SetNameService(nullptr);
  names->Clear();  // a lookup still held goes on and ends
  return result;
}
