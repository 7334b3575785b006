/*
 * Tests the mapping between Windows-style paths and native paths over temporary folders that stand
 * in as drives. The fixture builds drive C with entries that differ only in letter case, plus a
 * removable drive D. NativePath must find the real entry regardless of case, resolve dot segments
 * and relative forms against the current directory, and refuse paths no drive covers. WindowsPath
 * goes the other way and picks the drive whose root is the longest match.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/TempDrives.h"

using namespace platform;

class Paths : public TempDrivesTest {
 protected:
  void SetUp() override {
    TempDrivesTest::SetUp();
    // AddDrive returns the native folder that stands for the letter, and every expected path below
    // is built on it.
    c_ = AddDrive('C');
    d_ = AddDrive('D', DRIVE_REMOVABLE);
    MakeFolder(c_ + "/Data/sub");
    MakeFile(c_ + "/Data/sub/File.txt");
    // readme.txt and README.TXT differ only in case, which lets the cases below check which
    // spelling wins.
    MakeFile(c_ + "/Data/readme.txt");
    MakeFile(c_ + "/Data/README.TXT");
    MakeFile(c_ + "/Data/Notes.md");
    MakeFolder(d_ + "/Music");
  }
  std::string c_, d_;
};

TEST_F(Paths, WindowsPathsFindTheRealEntries) {
  struct Case {
    std::string path;
    std::string native;  // relative to drive C's folder unless it starts with "D" or "/"
  } cases[] = {
      {"C:\\", ""},
      {"c:\\", ""},
      {"C:\\DATA\\", "/Data"},
      {"C:\\DATA\\SUB\\FILE.TXT", "/Data/sub/File.txt"},
      {"C:/data/Sub/file.txt", "/Data/sub/File.txt"},
      {"C:\\DATA\\readme.txt", "/Data/readme.txt"},  // exact matches win
      {"C:\\DATA\\README.TXT", "/Data/README.TXT"},
      {"C:\\DATA\\Readme.Txt", "/Data/README.TXT"},  // else the first in byte order
      {"C:\\DATA\\NOTES.MD", "/Data/Notes.md"},
      {"C:\\DATA\\New File.TXT", "/Data/New File.TXT"},  // missing: the caller's spelling
      {"C:\\DATA\\Missing\\SUB\\x", "/Data/Missing/SUB/x"},
      {"C:\\DATA\\.\\SUB\\..\\..\\DATA\\NOTES.MD", "/Data/Notes.md"},
      {"C:\\..\\..\\DATA", "/Data"},  // not above the root
      {"C:\\\\DATA\\\\\\NOTES.MD", "/Data/Notes.md"},
      {"D:\\MUSIC", "D/Music"},
  };
  for (const Case& k : cases) {
    // rfind at position 0 is a prefix test, so "D/Music" becomes d_ + "/Music", while "" becomes
    // C's folder itself.
    const std::string expected = k.native.rfind("D/", 0) == 0 ? d_ + k.native.substr(1) : c_ + k.native;
    // value_or turns a missing result into text that cannot match, so a failure prints the input
    // instead of breaking the comparison.
    EXPECT_EQ(NativePath(k.path).value_or("<none>"), expected) << k.path;
  }
}

TEST_F(Paths, NativePathsAreUsedAsTheyStandAndBadOnesHaveNone) {
  // A path that is already native is not matched for case, but its backslashes are still turned
  // into slashes.
  EXPECT_EQ(NativePath(c_ + "/DATA\\notes.md"), c_ + "/DATA/notes.md") << "no case matching, backslash separates";
  EXPECT_EQ(NativePath("/"), "/");
  // An empty path, a drive letter with no drive, and a UNC path all give no native path.
  for (const char* bad : {"", "E:\\x", "\\\\server\\share\\file"})
    EXPECT_FALSE(NativePath(bad)) << bad;
}

TEST_F(Paths, RelativePathsStartAtTheCurrentDirectory) {
  // The lower-case spelling is accepted, but GetCurrentDirectoryA reports the spelling found on
  // disk.
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\data\\SUB"));
  char buffer[MAX_PATH];
  // The return value leaves out the terminating zero, so "C:\Data\sub" gives 11.
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), std::string("C:\\Data\\sub").size());
  EXPECT_STREQ(buffer, "C:\\Data\\sub");
  EXPECT_EQ(NativePath("file.txt"), c_ + "/Data/sub/File.txt");
  EXPECT_EQ(NativePath("..\\NOTES.MD"), c_ + "/Data/Notes.md");
  EXPECT_EQ(NativePath("\\DATA"), c_ + "/Data") << "root of the current drive";
  EXPECT_EQ(NativePath("C:FILE.TXT"), c_ + "/Data/sub/File.txt") << "the current drive's folder";
  EXPECT_EQ(NativePath("D:music"), d_ + "/Music") << "another drive's root";

  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  // "D:\" is 3 characters, again without the zero.
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 3u);
  EXPECT_STREQ(buffer, "D:\\") << "a root keeps its backslash";
  char tiny[3] = "xy";
  // The buffer is 3 bytes but "D:\" plus its zero needs 4, so nothing is written, as the next line
  // checks.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), 4u) << "the size needed, with the terminating zero";
  EXPECT_STREQ(tiny, "xy");
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\NoSuchFolder"));

  // A current directory that no drive covers stays native.
  ASSERT_TRUE(SetCurrentDirectoryA(Native("").c_str()));
  // Native("") is the temporary folder itself, which lies outside every drive folder, so the
  // current directory is reported in its native spelling.
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, buffer), 0u);
  EXPECT_EQ(buffer, QDir::cleanPath(temp_.path()).toStdString());
  // A relative path with a backslash is resolved against that native current directory.
  EXPECT_EQ(NativePath("drive-C\\Data"), Native("drive-C/Data"));
}

TEST_F(Paths, NativeToWindowsPicksTheLongestRoot) {
  const std::string inner = c_ + "/Data/sub";
  // F's root lies inside C's folder, so a path under inner is covered by both drives.
  SetDrive({'F', inner, DRIVE_REMOTE, {}, {}});
  EXPECT_EQ(WindowsPath(c_), "C:\\");
  EXPECT_EQ(WindowsPath(c_ + "/Data/Notes.md"), "C:\\Data\\Notes.md");
  // Doubled slashes and dot segments are collapsed before roots are compared, so "x/.." drops out.
  EXPECT_EQ(WindowsPath(c_ + "//Data/./x/../Notes.md"), "C:\\Data\\Notes.md");
  EXPECT_EQ(WindowsPath(inner + "/File.txt"), "F:\\File.txt");
  EXPECT_EQ(WindowsPath(inner), "F:\\");
  // A root only covers a path at a separator boundary, so c_ + "x" is returned unchanged.
  EXPECT_EQ(WindowsPath(c_ + "x/y"), c_ + "x/y") << "a sibling folder whose name starts alike is not covered";
  SetDrive({'G', "/", DRIVE_FIXED, {}, {}});
  // G covers "/", so any native path now gets a drive, yet F still wins below because its root is
  // longer.
  EXPECT_EQ(WindowsPath("/usr/lib"), "G:\\usr\\lib");
  EXPECT_EQ(WindowsPath(inner + "/File.txt"), "F:\\File.txt");
}
