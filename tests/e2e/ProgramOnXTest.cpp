// The real program on a real X server (Xvfb, Qt's xcb platform), against the
// demo FTP server: what a user sees and does, seen from outside the process.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "session/Profiles.h"
#include "tests/support/DemoServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/XWindows.h"
#include "tests/support/XvfbDisplay.h"

namespace {

constexpr int kWindowMs = 30000;
constexpr int kTransferMs = 60000;

const QString kTransferTitle = QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  ");
const QString kLoginTitle = QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Login ");

class ProgramOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(display_.Start());
    // A program file of its own, so that its profile file (beside it) is this test's.
    ASSERT_TRUE(peers::CopyProgram(dir_.filePath("bin")));
    QDir().mkpath(dir_.filePath("drive/downloads"));
    QDir().mkpath(dir_.filePath("runtime"));
    QFile::setPermissions(dir_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void TearDown() override {
    if (program_.state() == QProcess::NotRunning) return;
    program_.kill();
    program_.waitForFinished();
  }

  QString ProfileFile() const { return dir_.filePath("bin/KavosFTP.ini"); }

  void Launch(const QStringList& arguments) {
    QProcessEnvironment environment = display_.ClientEnvironment();
    // Its own drive C:, temporary and configuration folders: nothing of the machine's.
    environment.insert("KAVO_DRIVES", "C=" + dir_.filePath("drive"));
    environment.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
    environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    environment.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(dir_.filePath("bin/KavosFTP"), arguments);
  }

  // Waits for the program to end; its exit status, or -1 when it did not end normally in time.
  int ExitStatus() {
    if (!peers::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, kWindowMs)) return -1;
    return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
  }

  QTemporaryDir dir_;
  peers::XvfbDisplay display_;
  QProcess program_;
};

TEST_F(ProgramOnX, StartedWithAUrlAndALocalFileDownloadsItAndShowsItsWindow) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  const QString local = dir_.filePath("drive/downloads/tool-1.0.zip");
  Launch({QString("ftp://demo:demo@127.0.0.1:%1/software/tool-1.0.zip").arg(server.Port()), local});

  EXPECT_NE(peers::FindWindow(display_, kTransferTitle + "127.0.0.1", kWindowMs), 0u)
      << "the transfer window, connected";
  const std::string expected = ReadFileText(server.LocalPath("/software/tool-1.0.zip").toStdString());
  ASSERT_EQ(expected.size(), 2u * 1024 * 1024);
  EXPECT_TRUE(peers::WaitUntil([&] { return ReadFileText(local.toStdString()) == expected; }, kTransferMs))
      << "the local copy is the server's file, byte for byte";
}

TEST_F(ProgramOnX, ClosedThroughItsWindowsItEndsWithStatusZeroAndSavesItsProfileList) {
  WriteFileText(ProfileFile().toStdString(), "[Profiles]\nName0=ZED\nName1=ALPHA\n[LastUsed]\nProfile=0\n");
  peers::XConnection x(display_);
  ASSERT_TRUE(x.Connected());
  Launch({});

  const std::uint32_t login = peers::FindWindow(display_, kLoginTitle, kWindowMs);
  ASSERT_NE(login, 0u);
  x.RequestClose(login);
  ASSERT_TRUE(peers::WaitUntil([&] { return !x.Shown(login); }, kWindowMs))
      << "the login window closes on the request";
  const std::uint32_t transfer = peers::FindWindow(display_, kTransferTitle, kWindowMs);
  ASSERT_NE(transfer, 0u);
  x.RequestClose(transfer);

  EXPECT_EQ(ExitStatus(), 0);
  // The list is written again at the end, sorted, with the shown profile as last used.
  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile().toStdString());
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"ALPHA", "ZED"}));
  EXPECT_EQ(view.SiteCB.Text(), "ZED");
}

TEST_F(ProgramOnX, StartedWithoutArgumentsShowsTheLoginWindowAfterTheTransferWindow) {
  peers::XConnection x(display_);
  ASSERT_TRUE(x.Connected());
  Launch({});

  const std::uint32_t login = peers::FindWindow(display_, kLoginTitle, kWindowMs);
  const std::uint32_t transfer = peers::FindWindow(display_, kTransferTitle, kWindowMs);
  ASSERT_NE(login, 0u);
  ASSERT_NE(transfer, 0u);
  const std::vector<std::uint32_t>& mapped = x.MappedWindows();
  const auto position = [&](std::uint32_t window) {
    return std::distance(mapped.begin(), std::find(mapped.begin(), mapped.end(), window));
  };
  ASSERT_LT(position(transfer), std::ssize(mapped));
  ASSERT_LT(position(login), std::ssize(mapped));
  EXPECT_LT(position(transfer), position(login)) << "the transfer window is mapped first";
}

}  // namespace
