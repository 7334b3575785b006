#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using namespace platform;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~EnvGuard() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

TEST(ProgramPaths, ProgramPathIsTheRunningExecutable) {
  EXPECT_EQ(ProgramFilePath(), QCoreApplication::applicationFilePath().toStdString());
  EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath().toStdString());
}

TEST(ProgramPaths, ProfileFileIsBesideTheProgramWithTheExtensionIni) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  const struct {
    std::string program, profile;
  } cases[] = {
      {d + "/KavosFTP", d + "/KavosFTP.ini"},     {d + "/Client.exe", d + "/Client.ini"},
      {d + "/kavo.ftp.bin", d + "/kavo.ftp.ini"}, {d + "/.kavo", d + "/.kavo.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileFilePath(c.program), c.profile) << c.program;
}

TEST(ProgramPaths, UnwritableProgramFolderUsesTheUserConfigurationFolder) {
  QTemporaryDir home;
  const std::string readOnlyProgram = "/nonexistent-kavo-folder/bin/KavosFTP";

  {
    EnvGuard config("XDG_CONFIG_HOME", (home.path() + "/xdg").toLocal8Bit());
    EXPECT_EQ(ProfileFilePath(readOnlyProgram), (home.path() + "/xdg/KavosFTP.ini").toStdString());
    struct stat st {};
    ASSERT_EQ(::stat((home.path() + "/xdg").toLocal8Bit().constData(), &st), 0) << "the folder is created";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  for (const QByteArray& unusable : {QByteArray(), QByteArray("relative/config")}) {
    EnvGuard homeVar("HOME", home.path().toLocal8Bit());
    EnvGuard config("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(ProfileFilePath(readOnlyProgram), (home.path() + "/.config/KavosFTP.ini").toStdString());
  }
  EXPECT_TRUE(QFileInfo(home.path() + "/.config").isDir());
}
