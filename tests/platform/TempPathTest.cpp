/*
 * Checks where GetTempPathA puts its private folder and when it refuses to hand one out, with both
 * XDG variables unset for each test and the drive table from TempDrivesTest. Each test points
 * XDG_RUNTIME_DIR or XDG_CACHE_HOME at a temporary folder, reads the answer through Get and checks
 * permission bits with ModeOf. Installing a drive over the temporary folder turns the answer into
 * a drive-letter path.
 */
#include "platform/TempPath.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/platform/TempDrives.h"
#include "tests/support/ScopedEnv.h"

using namespace platform;

class TempPath : public TempDrivesTest {
 protected:
  // Neither folder is set unless a test sets it.
  testsupport::ScopedEnv runtime_{"XDG_RUNTIME_DIR", std::nullopt};
  testsupport::ScopedEnv cache_{"XDG_CACHE_HOME", std::nullopt};
  // Any failure becomes the one string "<failed>": a zero return, or a length too big for the
  // 256-byte buffer.
  static std::string Get() {
    char buffer[256];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : "<failed>";
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    // lstat rather than stat, so a symlink reports its own mode and not its target's; the 07777
    // mask keeps the permission, setuid, setgid and sticky bits, and 0 means the path could not be
    // read.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST_F(TempPath, IsAPrivateFolderOfTheUserInWindowsForm) {
  const std::string runtime = Native("run");
  MakeFolder(runtime);
  runtime_.Set(runtime);
  EXPECT_EQ(Get(), runtime + "/KavosFTP-tmp\\") << "native where no drive covers it";
  EXPECT_EQ(ModeOf(runtime + "/KavosFTP-tmp"), 0700u);

  SetDrive({'T', Native(""), DRIVE_FIXED, {}, {}});
  EXPECT_EQ(Get(), "T:\\run\\KavosFTP-tmp\\");
  char tiny[4] = "abc";
  // When the buffer is too small, the return is the length plus one for the terminator (20 + 1 =
  // 21), and the buffer keeps its old contents.
  EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), std::string("T:\\run\\KavosFTP-tmp\\").size() + 1);
  EXPECT_STREQ(tiny, "abc");

  // Without a runtime folder the cache folder holds it; missing folders are made private.
  runtime_.Set(std::nullopt);
  cache_.Set(Native("home/me/.cache"));
  EXPECT_EQ(Get(), "T:\\home\\me\\.cache\\KavosFTP-tmp\\");
  EXPECT_EQ(ModeOf(Native("home/me/.cache")), 0700u);
}

TEST_F(TempPath, AFolderOthersCouldHaveTouchedIsNeverHandedOut) {
  const std::string runtime = Native("run");
  MakeFolder(runtime);
  runtime_.Set(runtime);
  const std::string folder = runtime + "/KavosFTP-tmp";
  ASSERT_NE(Get(), "<failed>");

  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(Get(), "<failed>") << "mode loosened since";
  EXPECT_EQ(ModeOf(folder), 0777u) << "left as found";

  ASSERT_EQ(rmdir(folder.c_str()), 0);
  MakeFolder(Native("elsewhere"));
  ASSERT_EQ(symlink(Native("elsewhere").c_str(), folder.c_str()), 0);
  EXPECT_EQ(Get(), "<failed>") << "a link planted in its place";

  ASSERT_EQ(unlink(folder.c_str()), 0);
  MakeFile(folder, "x");
  EXPECT_EQ(Get(), "<failed>") << "a file in its place";
}
