// The program run as a process of its own (offscreen) against a real server:
// what other users and the system see of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/EventWait.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/PyFtpdServer.h"

namespace {

constexpr int kStartMs = 60000;

class ProgramProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(peers::CopyProgram(dir_.filePath("bin")));
    QDir().mkpath(dir_.filePath("drive"));
    QDir().mkpath(dir_.filePath("runtime"));
    QFile::setPermissions(dir_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(server_.WriteFile("data.bin", QByteArray(64 * 1024, 'd')));
  }

  void TearDown() override {
    if (program_.state() == QProcess::NotRunning) return;
    program_.kill();
    program_.waitForFinished();
  }

  // Downloads data.bin into the drive's folder with the password in the URL.
  void Launch(const std::function<void()>& inChild = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Its own drive C:, temporary and configuration folders: nothing of the machine's.
    environment.insert("KAVO_DRIVES", "C=" + dir_.filePath("drive"));
    environment.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
    environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    environment.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    program_.setProcessEnvironment(environment);
    if (inChild) program_.setChildProcessModifier(inChild);
    program_.start(dir_.filePath("bin/KavosFTP"),
                   {Url(server_.Password()), dir_.filePath("drive/data.bin")});
  }

  QString Url(const std::string& password) const {
    return QString("ftp://%1:%2@127.0.0.1:%3/data.bin")
        .arg(QString::fromStdString(server_.UserName()), QString::fromStdString(password))
        .arg(server_.Port());
  }

  qint64 LocalSize() const { return QFileInfo(dir_.filePath("drive/data.bin")).size(); }

  QTemporaryDir dir_;
  peers::PyFtpdServer server_;
  QProcess program_;
};

}  // namespace

TEST_F(ProgramProcess, APasswordInTheUrlLeavesTheProcessList) {
  Launch();
  ASSERT_TRUE(peers::WaitUntil([&] { return LocalSize() == 64 * 1024; }, kStartMs)) << "downloaded with it";
  QFile listed(QString("/proc/%1/cmdline").arg(program_.processId()));
  ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
  const QByteArray arguments = listed.readAll();
  EXPECT_FALSE(arguments.contains(QByteArray::fromStdString(server_.Password()))) << arguments.toStdString();
  EXPECT_TRUE(arguments.contains(Url(std::string(server_.Password().size(), '*')).toUtf8())) << arguments.toStdString();
}

TEST_F(ProgramProcess, UnderAFileSizeLimitAFailedWriteIsReportedAndTheProgramGoesOn) {
  Launch([] {
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_TRUE(peers::WaitUntil([&] { return LocalSize() == 16384; }, kStartMs));
  // The next write fails: a signal would end the program at once.
  EXPECT_FALSE(peers::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 2000))
      << "ended with status " << program_.exitStatus();
  EXPECT_EQ(LocalSize(), 16384);
}
