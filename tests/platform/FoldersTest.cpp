/*
 * Tests the Win32-style folder calls (the find functions, GetFileAttributesA, FileSize,
 * MoveFileExA, GetWindowsDirectoryA and FileTimeToDateTime) against drive C. The fixture fills C's
 * Data folder with files, folders, dot-names, a read-only file, a native name containing a
 * backslash and a named pipe. The Search helper drains one find handle into Entry records, so most
 * checks compare whole listings. Expected attributes are given as numbers: a dot-name adds 0x02 to
 * the plain folder's 0x10 or the plain file's 0x20.
 */
#include "platform/Folders.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/FileStream.h"
#include "tests/platform/TempDrives.h"

using namespace platform;

namespace {

// The defaulted == lets whole vectors be compared, and the operator<< below prints attributes in
// hex when a comparison fails.
struct Entry {
  std::string name;
  DWORD attributes;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.name << ":" << std::hex << e.attributes; }

// Returns an empty list when FindFirstFileA fails. Otherwise the first record is already in data,
// which is why the loop is do-while. FindClose must succeed once the entries run out.
std::vector<Entry> Search(const std::string& pattern) {
  std::vector<Entry> found;
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back({data.cFileName, data.dwFileAttributes});
  while (FindNextFileA(h, &data));
  EXPECT_TRUE(FindClose(h));
  return found;
}

}  // namespace

class Folders : public TempDrivesTest {
 protected:
  void SetUp() override {
    TempDrivesTest::SetUp();
    c_ = AddDrive('C');
    MakeFolder(c_ + "/Data/Sub");
    MakeFolder(c_ + "/Data/.cache");
    MakeFile(c_ + "/Data/b.Txt", "12345");
    MakeFile(c_ + "/Data/A.txt");
    MakeFile(c_ + "/Data/.profile");
    MakeFile(c_ + "/Data/readme");
    MakeFile(c_ + "/Data/readme.md");
    MakeFile(c_ + "/Data/locked.txt");
    // The name holds a native backslash. No listing or pattern below expects it to appear.
    MakeFile(c_ + "/Data/back\\slash.txt");
    // After this chmod the file is listed as 0x21, where the other plain files show 0x20.
    chmod((c_ + "/Data/locked.txt").c_str(), 0444);
    ASSERT_EQ(mkfifo((c_ + "/Data/pipe").c_str(), 0600), 0);
  }
  std::string c_;
};

TEST_F(Folders, SearchListsEntriesInNameOrderWithTheirAttributes) {
  // Names are sorted without regard to case ("b.Txt" before "locked.txt", "Sub" last), and no "."
  // or ".." entries appear.
  const std::vector<Entry> expected = {
      {".cache", 0x12}, {".profile", 0x22}, {"A.txt", 0x20}, {"b.Txt", 0x20},   {"locked.txt", 0x21},
      {"pipe", 0x80},   {"readme", 0x20},   {"readme.md", 0x20}, {"Sub", 0x10},
  };
  EXPECT_EQ(Search("C:\\DATA\\*.*"), expected);
  // A lower-case path and a bare "*" give the same listing as "*.*".
  EXPECT_EQ(Search("c:\\data\\*"), expected);
}

TEST_F(Folders, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\DATA\\*.TXT", {"A.txt", "b.Txt", "locked.txt"}},
      {"C:\\DATA\\?.txt", {"A.txt", "b.Txt"}},
      {"C:\\DATA\\README.*", {"readme", "readme.md"}},
      {"C:\\DATA\\R*ME*", {"readme", "readme.md"}},
      {"C:\\DATA\\B.TXT", {"b.Txt"}},  // without wildcards: the stored spelling
      {"C:\\DATA\\SUB", {"Sub"}},
      {"C:\\DATA\\*.zip", {}},
      {"C:\\NOWHERE\\*.*", {}},
      {"C:\\", {}},
      {"Q:\\*.*", {}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> names;
    for (const Entry& e : Search(k.pattern)) names.push_back(e.name);
    EXPECT_EQ(names, k.names) << k.pattern;
  }
}

TEST_F(Folders, SizesTimesAndHandles) {
  {
    FileStream big("C:\\DATA\\BIG.BIN", fmCreate);
    // (5 << 30) + 3 bytes, past the range that one 32-bit size word can hold.
    ASSERT_TRUE(big.SetSize((5LL << 30) + 3));  // sparse: takes no room
  }
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA("C:\\DATA\\big.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 5 GiB + 3 splits into a high word of 1 (4 GiB) and a low word of 1 GiB + 3.
  EXPECT_EQ(data.nFileSizeHigh, 1u);
  EXPECT_EQ(data.nFileSizeLow, (1u << 30) + 3);
  EXPECT_EQ(FileTimeToDateTime(data.ftLastWriteTime),
            QFileInfo(QString::fromStdString(c_ + "/Data/BIG.BIN")).lastModified().toUTC());
  // A name without wildcards yields a single entry, so there is no next one.
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_TRUE(FindClose(h));
  // A handle that is already closed fails both FindClose and FindNextFileA.
  EXPECT_FALSE(FindClose(h));
  EXPECT_FALSE(FindNextFileA(h, &data));
  const HANDLE again = FindFirstFileA("C:\\DATA\\big.bin", &data);
  EXPECT_NE(again, h) << "handles are never reused";
  FindClose(again);

  EXPECT_EQ(FileSize("C:\\DATA\\big.bin"), (5LL << 30) + 3);
  EXPECT_EQ(FileSize(c_ + "/Data/BIG.BIN"), (5LL << 30) + 3) << "native paths too";
  EXPECT_EQ(FileSize("C:\\DATA\\NOPE.BIN"), std::nullopt);
  // A folder or a drive root has no size, only regular files do.
  EXPECT_EQ(FileSize("C:\\DATA"), std::nullopt) << "a folder has no file size";
  EXPECT_EQ(FileSize("C:\\"), std::nullopt);
}

TEST_F(Folders, AttributesOfPaths) {
  // Drive H's root is the hidden .cache folder, which is listed as 0x12 when seen through C.
  SetDrive({'H', c_ + "/Data/.cache", DRIVE_FIXED, {}, {}});
  struct Case {
    const char* path;
    DWORD attributes;
  } cases[] = {
      {"C:\\", 0x10},
      {"C:\\DATA", 0x10},
      {"C:\\DATA\\", 0x10},
      {"C:\\DATA\\.CACHE", 0x12},
      {"H:\\", 0x10},  // a drive root is never hidden
      {"C:\\DATA\\LOCKED.TXT", 0x21},
      {"C:\\DATA\\NOPE.TXT", INVALID_FILE_ATTRIBUTES},
      {"Q:\\", INVALID_FILE_ATTRIBUTES},
  };
  for (const Case& k : cases) EXPECT_EQ(GetFileAttributesA(k.path), k.attributes) << k.path;
  EXPECT_EQ(GetFileAttributesA((c_ + "/Data/.profile").c_str()), 0x22u) << "native paths too";
}

TEST_F(Folders, WindowsDirectoryIsAnExistingFolder) {
  char buffer[MAX_PATH];
  // The returned length must be between 1 and MAX_PATH - 1.
  const UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, MAX_PATH);
  EXPECT_EQ(GetFileAttributesA(buffer) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY) << buffer;
}

TEST_F(Folders, MovingAFileReplacesAnotherOnlyWhenAsked) {
  // Reads a file under Data natively, or returns "<absent>" when it cannot be opened.
  const auto contents = [this](const char* name) {
    QFile f(QString::fromStdString(c_ + "/Data/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<absent>";
  };
  MakeFile(c_ + "/Data/new.part", "new");
  // B.TXT matches the existing b.Txt without regard to case, and without MOVEFILE_REPLACE_EXISTING
  // the move refuses to replace it.
  EXPECT_FALSE(MoveFileExA("C:\\DATA\\NEW.PART", "C:\\DATA\\B.TXT", 0)) << "b.Txt exists";
  EXPECT_FALSE(MoveFileExA("C:\\DATA\\NEW.PART", "C:\\DATA\\SUB", MOVEFILE_REPLACE_EXISTING)) << "a folder";
  // Even with the replace flag, a folder can be neither the target nor the source.
  EXPECT_FALSE(MoveFileExA("C:\\DATA\\SUB", "C:\\DATA\\MOVED", MOVEFILE_REPLACE_EXISTING)) << "files only";
  EXPECT_TRUE(MoveFileExA("C:\\DATA\\NEW.PART", "C:\\DATA\\B.TXT", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(contents("b.Txt"), "new") << "the existing entry's spelling is kept";
  EXPECT_EQ(contents("new.part"), "<absent>");
  // After the previous move, B.TXT names the moved file. Moving it to a name that does not exist
  // yet creates that name as spelled.
  EXPECT_TRUE(MoveFileExA("C:\\DATA\\B.TXT", "C:\\DATA\\C.TXT", 0));
  EXPECT_EQ(contents("C.TXT"), "new") << "a new name as given";
  // A missing source fails even with the replace flag.
  EXPECT_FALSE(MoveFileExA("C:\\DATA\\NOPE.TXT", "C:\\DATA\\C.TXT", MOVEFILE_REPLACE_EXISTING));
}
