/*
 * Tests FileStream on Windows-form paths that resolve, without regard to case, into the temporary
 * drive folder that the TempDrivesTest fixture provides. Each test opens streams with an fmCreate
 * or fmOpen* mode plus a share flag. It then drives Seek, Read, Write and SetSize, and checks both
 * the returned counts and the bytes that ReadFile sees natively. The share-mode test holds a first
 * stream open while it tries a second open. Every failure must throw EFileError with an exact
 * message naming the path as given and the reason.
 */
#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "tests/platform/TempDrives.h"

using namespace platform;

class FileStreams : public TempDrivesTest {
 protected:
  // Every test starts with drive C holding Data/File.txt with the text "old content".
  void SetUp() override {
    TempDrivesTest::SetUp();
    c_ = AddDrive('C');
    MakeFolder(c_ + "/Data");
    MakeFile(c_ + "/Data/File.txt", "old content");
  }
  std::string c_;
};

TEST_F(FileStreams, CreateTruncatesAndWritesWhereTheCallerAsked) {
  {
    // The upper-case path still finds Data/File.txt, and fmCreate cuts it to zero bytes.
    FileStream f("C:\\DATA\\FILE.TXT", fmCreate);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.Write("hello world", 11), 11);
    // Writing "there" at offset 6 overwrites "world", giving "hello there" and leaving the
    // position at 11.
    EXPECT_EQ(f.Seek(6, soFromBeginning), 6);
    EXPECT_EQ(f.Write("there", 5), 5);
    EXPECT_EQ(f.Position(), 11);
    // soFromEnd counts from the size: 11 - 5 = 6.
    EXPECT_EQ(f.Seek(-5, soFromEnd), 6);
    char back[6] = {};
    EXPECT_EQ(f.Read(back, 5), 5);
    EXPECT_STREQ(back, "there");
    // At the end, Read returns 0 rather than the -1 it uses for errors.
    EXPECT_EQ(f.Read(back, 5), 0) << "at the end";
    EXPECT_EQ(f.Seek(0, 7), -1) << "no such origin";
  }
  EXPECT_EQ(ReadFile(c_ + "/Data/File.txt"), "hello there");
  { FileStream created("C:\\DATA\\New.TXT", fmCreate); }
  // An existing file is matched without case, but a new one is created with the name spelled
  // exactly as passed.
  EXPECT_EQ(ReadFile(c_ + "/Data/New.TXT"), "") << "a new file gets the caller's spelling";
}

TEST_F(FileStreams, OpeningForWritingKeepsTheFileUntilItIsCut) {
  // fmOpenWrite without fmCreate keeps the file's contents.
  FileStream f("C:\\DATA\\FILE.TXT", fmOpenWrite | fmShareDenyWrite);
  EXPECT_EQ(ReadFile(c_ + "/Data/File.txt"), "old content");
  char c;
  EXPECT_EQ(f.Read(&c, 1), -1) << "opened for writing only";
  // SetSize moves the position to the new end, so "old content" becomes "old " and the next write
  // lands at offset 4, giving "old !".
  ASSERT_TRUE(f.SetSize(4));
  EXPECT_EQ(f.Position(), 4);
  EXPECT_EQ(f.Write("!", 1), 1);
  EXPECT_EQ(ReadFile(c_ + "/Data/File.txt"), "old !");
  EXPECT_EQ(f.Seek(0, soFromBeginning), 0);
  // Setting the current size changes no bytes, but it still moves the position from 0 to 5.
  ASSERT_TRUE(f.SetSize(5)) << "the size it has";
  EXPECT_EQ(f.Position(), 5);
  EXPECT_EQ(ReadFile(c_ + "/Data/File.txt"), "old !");
  ASSERT_TRUE(f.SetSize(0));
  EXPECT_EQ(f.Size(), 0);
  EXPECT_FALSE(f.SetSize(-1));
}

TEST_F(FileStreams, ShareModesRefuseConflictingOpensAsOnWindows) {
  // In each case the first stream stays open while the second open is tried. Whether the second
  // succeeds depends on both the access and the share flags of the two opens.
  const UINT R = fmOpenRead, W = fmOpenWrite, RW = fmOpenReadWrite;
  struct Case {
    UINT first, second;
    bool secondOpens;
  } cases[] = {
      {R | fmShareDenyNone, R | fmShareDenyNone, true},
      {R | fmShareDenyWrite, R | fmShareDenyWrite, true},
      {R | fmShareDenyWrite, W | fmShareDenyNone, false},  // asks for what the first denies
      {W | fmShareDenyNone, R | fmShareDenyWrite, false},  // denies what the first has
      {W | fmShareDenyNone, W | fmShareDenyNone, true},
      {R | fmShareDenyRead, W | fmShareDenyNone, true},
      {W | fmShareDenyRead, R | fmShareDenyNone, false},
      {R | fmShareDenyNone, RW | fmShareDenyRead, false},
      {R | fmShareExclusive, R | fmShareDenyNone, false},
      {R | fmShareDenyNone, R | fmShareExclusive, false},
      {R | fmShareCompat, R | fmShareDenyNone, false},  // shares nothing
      {R | fmShareDenyWrite, fmCreate | fmShareDenyNone, false},
      {R | fmShareDenyNone, fmCreate, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.first << " then " << k.second);
    // The file is rewritten before each case so that the check after a refused open starts from
    // known bytes.
    MakeFile(c_ + "/Data/File.txt", "old content");
    auto first = std::make_unique<FileStream>("C:\\DATA\\FILE.TXT", k.first);
    if (k.secondOpens) {
      // The temporary stream closes at the end of this statement, so it never holds the file into
      // later steps.
      EXPECT_NO_THROW(FileStream("C:\\DATA\\FILE.TXT", k.second));
    } else {
      EXPECT_THROW(FileStream("C:\\DATA\\FILE.TXT", k.second), EFileError);
      EXPECT_EQ(ReadFile(c_ + "/Data/File.txt"), "old content") << "a refused create truncates nothing";
    }
    first.reset();
    // The same second mode must succeed once the first stream is gone, which shows that the
    // refusal came only from the conflict.
    EXPECT_NO_THROW(FileStream("C:\\DATA\\FILE.TXT", k.second)) << "once the first is closed";
  }
}

TEST_F(FileStreams, SizesAndOffsetsBeyondFourGiB) {
  // 5 << 30 is 5 GiB, so far = 5368709127, past anything a 32-bit offset can hold.
  const std::int64_t far = (5LL << 30) + 7;
  {
    FileStream f("C:\\DATA\\BIG.BIN", fmCreate | fmShareDenyWrite);
    // Seeking past the end is allowed, and the write there makes the size far + 3.
    ASSERT_EQ(f.Seek(far, soFromBeginning), far);
    ASSERT_EQ(f.Write("xyz", 3), 3);
    EXPECT_EQ(f.Size(), far + 3);
  }
  FileStream r("C:\\DATA\\BIG.BIN", fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(r.Size(), far + 3);
  char buffer[4] = {};
  // Starting one byte before far, the read takes one byte of the unwritten gap and then "xyz".
  ASSERT_EQ(r.Seek(far - 1, soFromBeginning), far - 1);
  ASSERT_EQ(r.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0xyz", 4)) << "the hole reads as zeros";
}

TEST_F(FileStreams, FailuresSayWhichFileAndWhy) {
  // The named pipe gives a path that exists but is not a regular file.
  ASSERT_EQ(mkfifo((c_ + "/Data/pipe").c_str(), 0600), 0);
  struct Case {
    const char* path;
    UINT mode;
    const char* message;
  } cases[] = {
      {"C:\\DATA\\MISSING.TXT", fmOpenRead, "Cannot open file \"C:\\DATA\\MISSING.TXT\": No such file or directory"},
      {"C:\\NOWHERE\\NEW.TXT", fmCreate, "Cannot create file \"C:\\NOWHERE\\NEW.TXT\": No such file or directory"},
      {"C:\\DATA", fmOpenRead, "Cannot open file \"C:\\DATA\": it is a folder"},
      {"C:\\DATA\\PIPE", fmOpenWrite, "Cannot open file \"C:\\DATA\\PIPE\": it is not a regular file"},
      {"Q:\\FILE.TXT", fmOpenRead, "Cannot open file \"Q:\\FILE.TXT\": no drive holds this path"},
      {"C:\\DATA\\FILE.TXT", fmOpenRead | 0x50, "Cannot open file \"C:\\DATA\\FILE.TXT\": invalid open mode"},
      {"C:\\DATA\\FILE.TXT", 0x0100, "Cannot open file \"C:\\DATA\\FILE.TXT\": invalid open mode"},
  };
  for (const Case& k : cases) {
    try {
      FileStream f(k.path, k.mode);
      // The constructor must throw, so reaching this line is a failure.
      ADD_FAILURE() << k.path << " opened";
    } catch (const EFileError& e) {
      EXPECT_STREQ(e.what(), k.message);
    }
  }
}
