/*
 * Tests how ShellExecuteA and WinExec turn requests into launches, which a recording shell
 * captures instead of starting anything. Web addresses have their backslashes normalised. Local
 * documents and folders are opened as file URLs of their native paths. Command lines are split
 * into a program and its arguments. Anything the shell cannot do is refused before any launch is
 * recorded.
 */
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DesktopShell.h"
#include "platform/NativePath.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TestPlatform.h"

using namespace platform;
using Launch = testsupport::RecordingShell::Launch;

namespace {

// Calls ShellExecuteA with no parameters and no working folder, and returns its success.
bool Open(const std::string& file, const std::string& verb = "open") {
  return ShellExecuteA(0, verb, file, "", "", SW_SHOWNORMAL);
}

// The Launch expected when the shell opens url with no arguments.
Launch Opened(const std::string& url) { return {Launch::Kind::Open, url, {}}; }

// A folder standing for drive C:, reached through the path hook as Windows paths.
class ShellFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // root is set from dir, which works because dir is declared and so constructed first.
  std::string root = dir.path().toStdString();
  // Holds the previous resolver so that TearDown can put it back.
  NativePathResolver oldResolver;

  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath("MY FILES"));
    for (const char* name : {"/notes.txt", "/MY FILES/SETUP.EXE", "/MY FILES/tool"}) {
      QFile f(dir.path() + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The resolver keeps native paths as they are and maps only "C:\" paths, so "C:\MY FILES\tool"
    // becomes root + "/MY FILES/tool". Any other path gives an empty string.
    oldResolver = SetNativePathResolver([this](const std::string& path) {
      if (path.starts_with('/')) return path;
      if (!path.starts_with("C:\\")) return std::string();
      std::string native = root + "/" + path.substr(3);
      for (char& c : native) c = c == '\\' ? '/' : c;
      return native;
    });
  }
  void TearDown() override { SetNativePathResolver(oldResolver); }

  // Builds the file URL Qt makes for a native path, which is what the recorded launch should hold.
  std::string FileUrl(const std::string& native) const {
    return QUrl::fromLocalFile(QString::fromStdString(native)).toString().toStdString();
  }
};

}  // namespace

TEST(Shell, AddressesAreOpenedWithBackslashesOfWebAddressesNormalised) {
  const struct {
    std::string given, opened;
  } cases[] = {
      {"http:\\\\www.kavo.se", "http://www.kavo.se"},
      {"HTTP:\\\\www.kavo.se\\ftp\\index.html", "http://www.kavo.se/ftp/index.html"},
      {"ftp:\\\\ftp.sunet.se\\pub", "ftp://ftp.sunet.se/pub"},
      {"https://example.com/a?x=\\y", "https://example.com/a?x=%5Cy"},
      {"mailto:kavo@example.com", "mailto:kavo@example.com"},
  };
  // In a URL with a scheme, backslashes become slashes and the scheme is lower-cased, but a
  // backslash in the query becomes %5C. Addresses without slashes, such as mailto, pass through
  // unchanged.
  for (const auto& c : cases) {
    TestShell().Clear();
    // An empty verb acts as "open".
    EXPECT_TRUE(Open(c.given, "")) << c.given;
    EXPECT_EQ(TestShell().Launches(), std::vector<Launch>{Opened(c.opened)}) << c.given;
  }
}

TEST_F(ShellFiles, LocalDocumentsAndFoldersOpenByTheirNativePath) {
  EXPECT_TRUE(Open("C:\\notes.txt"));
  // The verb matches regardless of case, and a native path is accepted as well.
  EXPECT_TRUE(Open(root + "/MY FILES", "OPEN"));
  EXPECT_EQ(TestShell().Launches(),
            (std::vector<Launch>{Opened(FileUrl(root + "/notes.txt")), Opened(FileUrl(root + "/MY FILES"))}));
}

TEST_F(ShellFiles, NothingIsLaunchedForMissingFilesOrWhatTheShellCannotDo) {
  // A missing file, a drive the resolver cannot map, an empty name, any verb other than open,
  // parameters, or a working folder all make the call fail.
  EXPECT_FALSE(Open("C:\\missing.txt"));
  EXPECT_FALSE(Open("D:\\notes.txt")) << "a drive the hook does not know";
  EXPECT_FALSE(Open(""));
  EXPECT_FALSE(Open("C:\\notes.txt", "print"));
  EXPECT_FALSE(ShellExecuteA(0, "open", "C:\\notes.txt", "-x", "", SW_SHOWNORMAL));
  EXPECT_FALSE(ShellExecuteA(0, "open", "C:\\notes.txt", "", "C:\\", SW_SHOWNORMAL));
  EXPECT_TRUE(TestShell().Launches().empty());

  // After SetResult(false), the recording shell reports failure for the launch it receives.
  TestShell().SetResult(false);
  EXPECT_FALSE(Open("C:\\notes.txt")) << "a handler that fails to start is reported";
}

TEST_F(ShellFiles, ProgramsStartFromTheirCommandLine) {
  const std::string setup = root + "/MY FILES/SETUP.EXE";
  const struct {
    std::string commandLine;
    Launch started;
  } cases[] = {
      {"C:\\MY FILES\\SETUP.EXE", {Launch::Kind::Run, setup, {}}},
      {"C:\\MY FILES\\SETUP.EXE /silent \"two words\"", {Launch::Kind::Run, setup, {"/silent", "two words"}}},
      {"\"C:\\MY FILES\\SETUP.EXE\" a", {Launch::Kind::Run, setup, {"a"}}},
      {"  " + root + "/MY FILES/tool x  ", {Launch::Kind::Run, root + "/MY FILES/tool", {"x"}}},
      {"notepad.exe readme.txt", {Launch::Kind::Run, "notepad.exe", {"readme.txt"}}},
      {"C:\\MISSING\\A.EXE b", {Launch::Kind::Run, root + "/MISSING/A.EXE", {"b"}}},
  };
  // An unquoted program path that contains a space still resolves to the existing file, quotes
  // around an argument are dropped, and surrounding blanks are ignored. A bare name is passed on
  // as given, and a missing file under C still gets its native path.
  for (const auto& c : cases) {
    TestShell().Clear();
    EXPECT_TRUE(WinExec(c.commandLine, SW_SHOWNORMAL)) << c.commandLine;
    EXPECT_EQ(TestShell().Launches(), std::vector<Launch>{c.started}) << c.commandLine;
  }
  TestShell().Clear();
  // Empty and blank lines, an unclosed quote, and a drive the resolver cannot map are all refused.
  for (const std::string refused : {"", "   ", "\"C:\\MY FILES\\SETUP.EXE", "D:\\A.EXE"})
    EXPECT_FALSE(WinExec(refused, SW_SHOWNORMAL)) << refused;
  EXPECT_TRUE(TestShell().Launches().empty());
}

TEST(DesktopShell, AProgramThatDoesNotExistIsNotStarted) {
  // The desktop shell itself refuses a program file that does not exist.
  EXPECT_FALSE(DesktopShell().Run("/nonexistent-kavo-folder/program", {"x"}));
}
