/*
 * Tests the profile-file functions: GetPrivateProfileStringA, WritePrivateProfileStringA,
 * WritePrivateProfileSecretA, ProfileSectionExists and EraseProfileSection. Each reads or rewrites
 * one INI file in a fresh temporary folder. Reads never create the file. Writes keep the other
 * lines' text, place and line ends, refuse text that would break the format, and replace the file
 * as a whole. The file's mode is 0600 when the first write creates it or after any secret is
 * written. The final test runs Python's configparser over the same file in both directions.
 */
#include "platform/Ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/NativePath.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"

using namespace platform;

namespace {

// Each test gets its own temporary folder, so files never carry over from one test to the next.
class Ini : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string file = (dir.path() + "/client.ini").toStdString();

  std::string Text() const { return ReadFileText(file); }
  void SetText(const std::string& text) const { WriteFileText(file, text); }
  // "<default>" as the default makes a missing key show up apart from an empty value.
  std::string Read(const std::string& section, const std::string& key, const std::string& def = "<default>") {
    return GetPrivateProfileStringA(section, key, def, file);
  }
};

}  // namespace

TEST_F(Ini, MissingFileReadsDefaultsAndFirstWriteCreatesItForOwnerOnly) {
  EXPECT_EQ(Read("Profiles", "Name0", ""), "");
  EXPECT_EQ(Read("Profiles", "Name0", "C:\\"), "C:\\");
  // A 3000-character default comes back cut to kProfileStringLimit.
  EXPECT_EQ(Read("x", "y", std::string(3000, 'd')).size(), kProfileStringLimit);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << "reading must not create the file";

  ASSERT_TRUE(WritePrivateProfileStringA("Profiles", "Name0", "ALPHA", file));
  ASSERT_TRUE(WritePrivateProfileStringA("ALPHA", "Port", "21", file));
  // Each new section is appended after a blank line.
  EXPECT_EQ(Text(), "[Profiles]\nName0=ALPHA\n\n[ALPHA]\nPort=21\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the profile file holds passwords";
}

TEST_F(Ini, NamesIgnoreCaseAndBlanksAndOtherLinesKeepTheirTextAndPlace) {
  SetText(
      "; kept comment\n"
      "[Profiles]\n"
      "  name0 = Zed  \n"
      "# Name1=not a key\n"
      "Name1=first\n"
      "NAME1=second\n"
      "\n"
      "[ Ärger ]\n"
      "HostName=host\n"
      "stray line\n");
  // Blanks around names and values are dropped, and names compare without case.
  EXPECT_EQ(Read("PROFILES", "Name0"), "Zed");
  // The "#" line is not a key, so Name1 is found first on the line "Name1=first".
  EXPECT_EQ(Read("profiles", "name1"), "first") << "the first occurrence wins";
  EXPECT_EQ(Read("ärger", "hostname"), "host") << "non-ASCII names compare without case too";
  EXPECT_EQ(Read("\xE4RGER", "HostName"), "host") << "a Latin-1 name is the same name";
  EXPECT_EQ(Read("Profiles", "HostName"), "<default>") << "keys belong to their own section";

  // Only the matching line is rewritten, with the key spelled as this call gives it and without
  // blanks. The new key goes after the section's last non-blank line, before the blank line that
  // ends the section. In the Ärger section that is after "stray line".
  ASSERT_TRUE(WritePrivateProfileStringA("profiles", "NAME0", "Alpha", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Profiles", "Name2", "new", file));
  ASSERT_TRUE(WritePrivateProfileStringA("ÄRGER", "Port", "2121", file));
  EXPECT_EQ(Text(),
            "; kept comment\n"
            "[Profiles]\n"
            "NAME0=Alpha\n"
            "# Name1=not a key\n"
            "Name1=first\n"
            "NAME1=second\n"
            "Name2=new\n"
            "\n"
            "[ Ärger ]\n"
            "HostName=host\n"
            "stray line\n"
            "Port=2121\n");
}

TEST_F(Ini, CrLfFileKeepsItsLineEnds) {
  // The file's CRLF line ends are copied into the new lines and the new section.
  SetText("[A]\r\nk=v\r\n\r\n[B]\r\nx=1");
  EXPECT_EQ(Read("a", "K"), "v");
  EXPECT_EQ(Read("B", "x"), "1");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "w", file));
  ASSERT_TRUE(WritePrivateProfileStringA("A", "j", "2", file));
  ASSERT_TRUE(WritePrivateProfileStringA("C", "z", "3", file));
  EXPECT_EQ(Text(), "[A]\r\nk=w\r\nj=2\r\n\r\n[B]\r\nx=1\n\r\n[C]\r\nz=3\r\n");
}

TEST_F(Ini, EveryByteButLineBreaksAndNulSurvivesAWriteAndARead) {
  std::string allBytes;
  // Every byte value from 1 to 255 except CR and LF.
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n') allBytes += static_cast<char>(c);
  const std::vector<std::string> values = {
      "",    " leading", "trailing\t", "  ", "\"quoted\"", "'single'", "\"", "'x\"", "\"\"",
      "a=b;c#d[e]", "%s %d", "\xE5\xE4\xF6 latin-1", "ÅÄÖ utf-8", allBytes, " \"both\" "};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string key = "Key" + std::to_string(i);
    // Leading and trailing blanks, quotes and the comment and section characters in these values
    // must all come back exactly when read.
    ASSERT_TRUE(WritePrivateProfileStringA("Values", key, values[i], file)) << i;
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(Read("Values", "Key" + std::to_string(i)), values[i]) << i;

  const std::string longValue(3000, 'x');
  ASSERT_TRUE(WritePrivateProfileStringA("Values", "Long", longValue, file));
  // A stored value longer than kProfileStringLimit is cut to that length on reading.
  EXPECT_EQ(Read("Values", "Long"), longValue.substr(0, kProfileStringLimit));
}

TEST_F(Ini, TextThatCannotBeStoredIsRefusedAndTheFileStaysAsItWas) {
  const std::string before = "[Profiles]\nName0=A\n";
  SetText(before);
  struct Case {
    std::string section, key, value;
  };
  // Refused: CR, LF or NUL in any part, an empty or blank key, a key with "=", and a key starting
  // with "[", ";" or "#".
  const std::vector<Case> refused = {
      {"Profiles", "Name1", "x\n[Evil]\nk=v"},
      {"Profiles", "Name1", "x\ry"},
      {"Profiles", "Name1", std::string("a\0b", 3)},
      {"Pro\nfiles", "Name1", "x"},
      {"Profiles", "", "x"},
      {"Profiles", "  ", "x"},
      {"Profiles", "a=b", "x"},
      {"Profiles", "[Evil]", "x"},
      {"Profiles", ";k", "x"},
      {"Profiles", "#k", "x"},
      {"Profiles", "k\n", "x"},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file)) << c.key << " / " << c.value;
  // None of the refused writes may change a single byte.
  EXPECT_EQ(Text(), before);
}

// Every copy of a section, matched without case, is removed from its header up to the next header,
// blank lines and comments included. The blank line before the first copy stays with the section
// above it.
TEST_F(Ini, ErasingASectionRemovesEveryCopyWithAllItsLinesAndNothingElse) {
  SetText(
      "[A]\n"
      "a=1\n"
      "\n"
      "[Profiles]\n"
      "Name0=X\n"
      "; comment of the section\n"
      "\n"
      "[B]\n"
      "b=2\n"
      "[profiles]\n"
      "Name1=Y\n");
  EXPECT_TRUE(ProfileSectionExists("profiles", file));
  ASSERT_TRUE(EraseProfileSection("PROFILES", file));
  EXPECT_EQ(Text(), "[A]\na=1\n\n[B]\nb=2\n");
  EXPECT_FALSE(ProfileSectionExists("Profiles", file));
  // The section name given to the lookup is trimmed before it is compared.
  EXPECT_TRUE(ProfileSectionExists(" b ", file));
  EXPECT_EQ(Read("Profiles", "Name0"), "<default>");

  ASSERT_TRUE(EraseProfileSection("Missing", file));
  EXPECT_EQ(Text(), "[A]\na=1\n\n[B]\nb=2\n");
  const std::string absent = (dir.path() + "/absent.ini").toStdString();
  // Erasing from a file that does not exist succeeds, and the file is still not created.
  EXPECT_TRUE(EraseProfileSection("A", absent));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(absent)));
}

TEST_F(Ini, WriteReplacesTheFileWholeAndKeepsItsPermissions) {
  SetText("[A]\nk=old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const QString oldCopy = dir.path() + "/old-link.ini";
  // The hard link keeps the old file alive under a second name, so the test can tell a rewrite in
  // place from a replacement.
  ASSERT_EQ(::link(file.c_str(), oldCopy.toLocal8Bit().constData()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "new", file));
  EXPECT_EQ(Text(), "[A]\nk=new\n");
  QFile old(oldCopy);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "[A]\nk=old\n") << "the old file was rewritten in place instead of replaced";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Looks for any leftover file whose name contains ".ini.", which would mark an abandoned
  // temporary file.
  EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).join(' ').contains(".ini.")) << "no temporary file is left";
}

TEST_F(Ini, ASecretLeavesTheFileToItsOwnerEvenWhenItStoodThereAlready) {
  const auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mode & 0777;
  };
  SetText("[A]\nk=old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // A secret makes the file 0600 even though the file already existed with mode 0644.
  ASSERT_TRUE(WritePrivateProfileSecretA("A", "k", "new", file));
  EXPECT_EQ(Text(), "[A]\nk=new\n");
  EXPECT_EQ(mode(), 0600u);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(WritePrivateProfileSecretA("A", "k", "new", file));
  // The mode is set again even when the value does not change.
  EXPECT_EQ(mode(), 0600u) << "the same value again";
  ASSERT_TRUE(WritePrivateProfileStringA("A", "other", "plain", file));
  // A plain write keeps the 0600 that the secret left.
  EXPECT_EQ(mode(), 0600u);
}

TEST_F(Ini, FailuresWriteNothing) {
  const std::string noFolder = (dir.path() + "/missing/client.ini").toStdString();
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", noFolder));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
  const std::string folder = (dir.path() + "/folder.ini").toStdString();
  // A path that names a folder cannot be written, and reading from it returns the default.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", folder));
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "def", folder), "def");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

TEST_F(Ini, WindowsFormPathsGoThroughThePathHook) {
  // Only the Windows-form name maps to the test's file; every other path maps to an empty string.
  auto old = SetNativePathResolver([this](const std::string& p) { return p == "C:\\CLIENT.INI" ? file : ""; });
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "v", "C:\\CLIENT.INI"));
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", "C:\\CLIENT.INI"), "v");
  SetNativePathResolver(old);
  EXPECT_EQ(Text(), "[A]\nk=v\n");
}

// Another INI reader (Python's configparser, reading bytes as Latin-1) sees
// what we wrote, and we read what it wrote.
TEST_F(Ini, AnotherIniReaderAgreesBothWays) {
  // The values include "=", ";", "#", "%", a Latin-1 byte and an empty string, none of which may
  // confuse either reader.
  const std::vector<std::vector<std::string>> entries = {
      {"Profiles", "Name0", "ALPHA"},          {"Profiles", "Name1", "ZED BETA"},
      {"ALPHA", "InitialLocalDir", "C:\\"},    {"ALPHA", "Password", "q1Bz+w=="},
      {"ALPHA", "HostName", "ftp.example.com"}, {"ZED BETA", "InitialDir", "/pub/a=b;c#d %x"},
      {"ZED BETA", "UserName", "\xE5sa"},        {"ZED BETA", "Empty", ""}};
  for (const auto& e : entries) ASSERT_TRUE(WritePrivateProfileStringA(e[0], e[1], e[2], file));

  // optionxform = str keeps the case of keys, and strict rejects duplicate sections or keys.
  // "dump" prints section|key|value lines. Any other mode writes a new file in configparser's own
  // "key = value" layout.
  const char* script = R"(
import configparser, sys
cp = configparser.RawConfigParser(strict=True)
cp.optionxform = str
if sys.argv[2] == 'dump':
    cp.read(sys.argv[1], encoding='latin-1')
    for s in cp.sections():
        for k, v in cp.items(s):
            sys.stdout.buffer.write(('%s|%s|%s\n' % (s, k, v)).encode('latin-1'))
else:
    cp['Other'] = {'Key': 'v a l', 'Name0': 'x=y'}
    cp['Profiles'] = {'Name0': 'OTHER'}
    with open(sys.argv[1], 'w', encoding='latin-1') as f:
        cp.write(f)
)";
  // Waits up to 20 s for Python to exit, and reports its stderr if the exit code is not 0.
  auto runPython = [&](const std::string& mode) {
    QProcess python;
    python.start("python3", {"-c", script, QString::fromStdString(file), QString::fromStdString(mode)});
    EXPECT_TRUE(peers::WaitUntil([&] { return python.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
  };
  std::string expected;
  for (const auto& e : entries) expected += e[0] + "|" + e[1] + "|" + e[2] + "\n";
  EXPECT_EQ(runPython("dump"), expected);

  // The write replaces the whole file, so only configparser's own layout with blanks around "=" is
  // left to read.
  runPython("write");
  EXPECT_EQ(Read("other", "key"), "v a l");
  EXPECT_EQ(Read("Other", "Name0"), "x=y");
  EXPECT_EQ(Read("Profiles", "Name0"), "OTHER");
}
