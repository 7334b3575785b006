// Test entry: every test runs with a Qt application object on the offscreen
// platform, so widgets work and no test needs a display. Scripted dialogs and a
// recording shell are installed, so no test can show a real dialog or launch a
// program: a question nobody queued an answer for fails the test at once, and
// so does an answer left unused at its end. The drive table starts empty, so a
// Windows-form path reaches no real disk unless the test installs its own drives.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/Shell.h"
#include "tests/support/TestPlatform.h"

namespace {

std::shared_ptr<platform::ScriptedDialogs> dialogs;
std::shared_ptr<platform::RecordingShell> shell;

class ScriptChecker : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    dialogs->Clear();
    shell->Clear();
    platform::SetDialogs(dialogs);
    platform::SetShell(shell);
    platform::SetDrives({});
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(dialogs->PendingAnswers(), 0u) << "dialog answers were queued but never asked for";
  }
};

}  // namespace

platform::ScriptedDialogs& TestDialogs() { return *dialogs; }
platform::RecordingShell& TestShell() { return *shell; }

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  dialogs = std::make_shared<platform::ScriptedDialogs>();
  dialogs->OnUnexpected = [](const std::string& what) { ADD_FAILURE() << "Unexpected dialog: " << what; };
  shell = std::make_shared<platform::RecordingShell>();
  // Appended after the result printer, so its end-of-test check is reported with the test.
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptChecker);
  const int result = RUN_ALL_TESTS();
  platform::SetDialogs(nullptr);
  platform::SetShell(nullptr);
  return result;
}
