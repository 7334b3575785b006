// The listing parser on single lines: the classic Unix layout's rules, hostile
// lines, a listing of 100,000 lines, and the splitting of a listing into lines.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "tests/transfer/ListingLineCheck.h"
#include "transfer/ListingParser.h"

using transfer::ListingEntry;
using transfer::ParseListingLine;
using transfer::SplitListingLines;

namespace {

struct LineCase {
  std::string line;
  std::optional<ListingEntry> entry;  // none: the line lists nothing
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class ClassicUnixLine : public ::testing::TestWithParam<LineCase> {};

}  // namespace

TEST_P(ClassicUnixLine, ReadsNameSizeDateAndKind) {
  EXPECT_EQ(Describe(ParseExactCopy(GetParam().line)), Describe(GetParam().entry));
}

INSTANTIATE_TEST_SUITE_P(Rules, ClassicUnixLine, ::testing::Values(
    LineCase{"drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub",
             ListingEntry{"pub", "4096", "Mar 14 12:30", true}},
    // Single blanks in the date, however many the line has; the name's inner blank kept.
    LineCase{"-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt",
             ListingEntry{"read me.txt", "1234", "Mar 14 1999", false}},
    // A link without "." is a folder and loses its target ...
    LineCase{"lrwxrwxrwx   1 owner    group           7 Mar 14 12:30 bin -> usr/bin",
             ListingEntry{"bin", "7", "Mar 14 12:30", true}},
    LineCase{"lrwxrwxrwx   1 owner    group           3 Mar 14 12:30 ab ->x",
             ListingEntry{"ab", "3", "Mar 14 12:30", true}},
    // ... unless its text is four characters or less,
    LineCase{"lrwxrwxrwx   1 owner    group           3 Mar 14 12:30 a ->",
             ListingEntry{"a ->", "3", "Mar 14 12:30", true}},
    // ... and with a "." anywhere it is a file shown whole.
    LineCase{"lrwxrwxrwx   1 owner    group           8 Mar 14 12:30 lib.so -> lib.so.1",
             ListingEntry{"lib.so -> lib.so.1", "8", "Mar 14 12:30", false}},
    LineCase{"lrwxrwxrwx   1 owner    group          14 Mar 14 12:30 docs -> share/doc-1.0",
             ListingEntry{"docs -> share/doc-1.0", "14", "Mar 14 12:30", false}},
    // A real folder whose name holds an arrow keeps its whole name.
    LineCase{"drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 a -> b",
             ListingEntry{"a -> b", "4096", "Mar 14 12:30", true}},
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 14 12:30 a -> b",
             ListingEntry{"a -> b", "10", "Mar 14 12:30", false}},
    // Either case of the type letter.
    LineCase{"Drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 upper",
             ListingEntry{"upper", "4096", "Mar 14 12:30", true}},
    LineCase{"Lrwxrwxrwx   1 owner    group           3 Mar 14 12:30 up -> x",
             ListingEntry{"up", "3", "Mar 14 12:30", true}},
    // Leading blanks of a name are dropped, inner and trailing ones kept.
    LineCase{"-rw-r--r--   1 owner    group           5 Mar 14 12:30    lead  and trail  ",
             ListingEntry{"lead  and trail  ", "5", "Mar 14 12:30", false}},
    LineCase{"-rw-r--r--   1 owner    group           5 Mar 14 12:30 . ",
             ListingEntry{". ", "5", "Mar 14 12:30", false}},
    // "." and ".." are entries; showing them is the caller's choice.
    LineCase{"drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 ..",
             ListingEntry{"..", "4096", "Mar 14 12:30", true}},
    LineCase{"total 12", std::nullopt},
    LineCase{"total 1234567890123456789", std::nullopt},
    // The date fields where the nine-field layout puts them, or no entry.
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 14 12:30", std::nullopt},
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 14 12:30   ", std::nullopt},
    LineCase{"-rw-r--r--   1 owner    group          10 Mrz 14 12:30 german.txt", std::nullopt},
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 32 12:30 day32.txt", std::nullopt},
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 14 24:00 hour24.txt", std::nullopt},
    LineCase{"-rw-r--r--   1 owner    group          10 Mar 14 12:30:15 seconds.txt", std::nullopt},
    LineCase{" -rw-r--r--  1 owner    group          10 Mar 14 12:30 indented.txt", std::nullopt},
    LineCase{"-rw-r--r-x-  1 owner    group          10 Mar 14 12:30 odd-mode.txt", std::nullopt}));

TEST(HostileListingLine, NamesAreKeptAsTheServerGaveThem) {
  const std::string head = "-rw-r--r--   1 owner    group          10 Mar 14 12:30 ";
  const std::string names[] = {"/",
                               "\\",
                               "..",
                               "../../etc/passwd",
                               "C:\\Windows\\win.ini",
                               "a/b\\c",
                               "\x01\x1b[31mred\x7f\t",
                               std::string("nul\0inside", 10),
                               "\xff\xfe not utf-8 \x80",
                               std::string(10000, 'n')};
  for (const std::string& name : names) {
    const auto entry = ParseExactCopy(head + name);
    ASSERT_TRUE(entry) << name;
    EXPECT_EQ(entry->name, name);
    EXPECT_FALSE(entry->isDir);
  }
}

// Every prefix of a valid line: no entry until the name begins, then the name
// cut where the line is; never a read past the line's end (the ASan build).
TEST(HostileListingLine, TruncatedLinesGiveNoEntryOrTheCutName) {
  const std::pair<std::string, std::string> lines[] = {
      {"crw-rw-rw-   1 root     tty        4,   1 Mar 14 12:30 tty1", "tty1"},
      {"-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt", "read me.txt"},
      {"03-14-1999  12:30PM       <DIR>          Program Files", "Program Files"}};
  for (const auto& [line, name] : lines) {
    const std::size_t nameStart = line.size() - name.size();
    for (std::size_t n = 0; n <= line.size(); ++n) {
      const std::string prefix = line.substr(0, n);
      const auto entry = ParseExactCopy(prefix);
      if (n <= nameStart) {
        EXPECT_FALSE(entry) << prefix;
      } else {
        ASSERT_TRUE(entry) << prefix;
        EXPECT_EQ(entry->name, line.substr(nameStart, n - nameStart));
      }
    }
  }
}

// Random lines of listing-like characters: whatever the parser makes of one,
// the name is text of the line and the line never crashes it.
TEST(HostileListingLine, RandomLinesNeverYieldTextFromElsewhere) {
  const std::string alphabet = " -drwxlbc0123456789:,<>DIRAMPJanMarDec./\\\t\r\x01";
  std::mt19937 random(20240314);
  int entries = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line(random() % 120, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    if (i % 3 == 0) line = "-rw-r--r-- 1 u g 5 Mar 14 12:30 " + line;
    const auto entry = ParseExactCopy(line);
    if (!entry) continue;
    ++entries;
    EXPECT_FALSE(entry->name.empty()) << line;
    EXPECT_NE(line.find(entry->name), std::string::npos) << line;
    EXPECT_NE(line.find(entry->size), std::string::npos) << line;
  }
  EXPECT_GT(entries, 0) << "the prefixed lines are listing lines";
}

TEST(HostileListingLine, BlanksAndFieldsOnlyGiveNoEntry) {
  for (const std::string& line : {std::string(), std::string(100000, ' '), std::string(100000, 'x'),
                                  std::string("drwxr-xr-x"), std::string("drwxr-xr-x ") + std::string(50000, ' '),
                                  std::string("03-14-99  12:30PM       <DIR>"), std::string("Mar 14 12:30 x y z w v")})
    EXPECT_FALSE(ParseExactCopy(line)) << line.substr(0, 40);
}

TEST(LargeListing, AHundredThousandLinesAreReadInOrder) {
  constexpr int kLines = 100000;
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: text += "-rw-r--r--   1 owner    group    " + n + " Mar 14 12:30 file " + n + ".txt\r\n"; break;
      case 1: text += "drwxr-xr-x   2 1000     1000         4096 Jan  2  1999 folder " + n + "\n"; break;
      case 2: text += "-rw-r--r--   1 owner  " + n + " Dec 31 23:59 eight " + n + ".dat\r"; break;
      case 3: text += "03-14-1999  12:30PM       <DIR>          dos " + n + "\r\n"; break;
    }
  }
  const auto lines = SplitListingLines(text);
  ASSERT_EQ(lines.size(), std::size_t(kLines));
  int folders = 0;
  for (int i = 0; i < kLines; ++i) {
    const auto entry = ParseListingLine(lines[i]);
    ASSERT_TRUE(entry) << lines[i];
    const std::string n = std::to_string(i);
    const std::string expected[] = {"file " + n + ".txt", "folder " + n, "eight " + n + ".dat", "dos " + n};
    ASSERT_EQ(entry->name, expected[i % 4]);
    folders += entry->isDir;
  }
  EXPECT_EQ(folders, kLines / 2);
}

TEST(ListingLines, SplitAtCrLfLoneLfAndLoneCr) {
  const std::string text = std::string("a\r\nb\nc\rd\r\r\ne\n\nf\r\n\n") + std::string("g\0h", 3);
  const auto lines = SplitListingLines(text);
  const std::vector<std::string_view> expected = {"a", "b", "c", "d", "", "e", "", "f", "", std::string_view("g\0h", 3)};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(SplitListingLines("").empty());
  EXPECT_EQ(SplitListingLines("x\r\n"), std::vector<std::string_view>{"x"});
  EXPECT_EQ(SplitListingLines("x\r"), std::vector<std::string_view>{"x"});
  EXPECT_EQ(SplitListingLines("\n"), std::vector<std::string_view>{""});
}
