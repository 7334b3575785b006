/*
 * Tests where the program's own file lives and where its profile .ini file goes. By default the
 * profile sits beside the program, with its last extension replaced by "ini". When the program
 * folder cannot be written, the profile goes to the user configuration folder, taken from
 * XDG_CONFIG_HOME or else from HOME/.config.
 */
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tests/support/ScopedEnv.h"

using namespace platform;
using testsupport::ScopedEnv;

TEST(ProgramPaths, ProgramPathIsTheRunningExecutable) {
  // The expected values come from Qt's view of the running executable.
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
  // Only the last extension is replaced ("kavo.ftp.bin" gives "kavo.ftp.ini"), ".ini" is added
  // when there is none, and a name with only a leading dot, such as ".kavo", counts as having no
  // extension.
  for (const auto& c : cases) EXPECT_EQ(ProfileFilePath(c.program), c.profile) << c.program;
}

TEST(ProgramPaths, UnwritableProgramFolderUsesTheUserConfigurationFolder) {
  QTemporaryDir home;
  // This folder does not exist, so nothing can be written there and the fallback is taken.
  const std::string readOnlyProgram = "/nonexistent-kavo-folder/bin/KavosFTP";

  {
    ScopedEnv config("XDG_CONFIG_HOME", (home.path() + "/xdg").toStdString());
    // An absolute XDG_CONFIG_HOME is used directly.
    EXPECT_EQ(ProfileFilePath(readOnlyProgram), (home.path() + "/xdg/KavosFTP.ini").toStdString());
    struct stat st {};
    ASSERT_EQ(::stat((home.path() + "/xdg").toLocal8Bit().constData(), &st), 0) << "the folder is created";
    // The folder is created with owner-only permissions, 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // An empty or relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
  for (const QByteArray& unusable : {QByteArray(), QByteArray("relative/config")}) {
    ScopedEnv homeVar("HOME", home.path().toStdString());
    ScopedEnv config("XDG_CONFIG_HOME", unusable.toStdString());
    EXPECT_EQ(ProfileFilePath(readOnlyProgram), (home.path() + "/.config/KavosFTP.ini").toStdString());
  }
  // The fallback folder was created by the calls in the loop.
  EXPECT_TRUE(QFileInfo(home.path() + "/.config").isDir());
}
