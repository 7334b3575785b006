// The listing readers on single lines: the year of dates listed without one,
// MLSD times shown in local time, hostile lines, a listing of 100,000 lines,
// and the splitting of a listing into lines. The layouts themselves are the
// corpus's (ListingCorpusTest.cpp).

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "tests/transfer/ListingLineCheck.h"
#include "transfer/ListingParser.h"
#include "transfer/MlsdParser.h"

using transfer::EntryKind;
using transfer::ListingEntry;
using transfer::SplitListingLines;

namespace {

std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900, parts.tm_mon = month - 1, parts.tm_mday = day;
  parts.tm_hour = hour, parts.tm_min = minute;
  return timegm(&parts);
}

}  // namespace

// A date without a year is the latest such date up to a day ahead of now,
// whatever the local time zone: this year's, or last year's.
TEST(ListingYear, ADateWithoutAYearIsNotInTheFuture) {
  const struct {
    std::int64_t now;
    const char* date;
    int year;
  } cases[] = {
      {Utc(2027, 1, 1, 0, 30), "Dec 31 23:59", 2026},  // just before the new year
      {Utc(2026, 12, 31, 23, 0), "Jan  1 00:30", 2027},  // a server east of us is in the new year
      {Utc(2027, 1, 1, 0, 30), "Jan  2 23:59", 2026},  // more than a day ahead
      {Utc(2028, 2, 29, 12, 0), "Feb 29 12:00", 2028},
      {Utc(2027, 3, 1, 12, 0), "Feb 29 12:00", 2027},  // no such day this year: read as March 1
  };
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NZST-12NZDT,M9.5.0,M4.1.0/3", "HST10"}) {
    LocalTimeZone local(zone);
    for (const auto& c : cases) {
      const auto entry = ParseExactCopy(std::string("-rw-r--r--   1 owner group 5 ") + c.date + " x", c.now);
      ASSERT_TRUE(entry && entry->time) << c.date;
      EXPECT_EQ(TimeText(entry->time).substr(0, 4), std::to_string(c.year)) << zone << ": " << c.date << " at "
                                                                            << TimeText(c.now);
    }
  }
}

// MLSD times are UTC; they are shown on the local clock, summer time included.
TEST(MlsdTime, ShownInLocalTimeAsAUnixListingShowsIt) {
  LocalTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::pair<const char*, const char*> cases[] = {
      {"20260301120000", "Mar  1 13:00"},  // winter: one hour ahead
      {"20260613100000", "Jun 13 12:00"},  // summer: two
      {"20251231233000", "Jan  1 00:30"},  // the next day and year on the local clock, still recent
      {"20190314123000", "Mar 14  2019"},
      {"09990414031300", "Apr 14  0999"},  // a year of four digits, as sent
  };
  for (const auto& [modify, shown] : cases) {
    const auto entry = ParseMlsdExactCopy(std::string("type=file;size=1;modify=") + modify + "; x");
    ASSERT_TRUE(entry) << modify;
    EXPECT_EQ(entry->date, shown) << modify;
    EXPECT_EQ(TimeText(entry->time), TimeText(Utc(std::stoi(std::string(modify, 4)), std::stoi(std::string(modify + 4, 2)),
                                                  std::stoi(std::string(modify + 6, 2)), std::stoi(std::string(modify + 8, 2)),
                                                  std::stoi(std::string(modify + 10, 2)))))
        << "sorting uses UTC";
  }
}

TEST(HostileListingLine, NamesAreKeptAsTheServerGaveThem) {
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
    const auto list = ParseExactCopy("-rw-r--r--   1 owner    group          10 Mar 14 12:30 " + name);
    const auto mlsd = ParseMlsdExactCopy("type=file;size=10;modify=20260314123000; " + name);
    for (const auto& entry : {list, mlsd}) {
      ASSERT_TRUE(entry) << name;
      EXPECT_EQ(entry->name, name);
      EXPECT_EQ(entry->kind, EntryKind::File);
    }
  }
}

// Every prefix of a valid line: until the name begins no entry, or (cut in
// its date) one of the family without dates; then the name cut where the line
// is. Never a read past the line's end (the ASan build).
TEST(HostileListingLine, TruncatedLinesGiveNoEntryOrTheCutName) {
  const struct {
    bool mlsd;
    std::string line, name;
  } cases[] = {
      {false, "crw-rw-rw-   1 root     tty        4,   1 Mar 14 12:30 tty1", "tty1"},
      {false, "-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt", "read me.txt"},
      {false, "-rw-r--r--   1 owner    group        1234 3月 14日 12:30 zh.txt", "zh.txt"},
      {false, "03-14-1999  12:30PM       <DIR>          Program Files", "Program Files"},
      {true, "type=file;size=1234;modify=20190314123000; read me.txt", "read me.txt"},
  };
  for (const auto& c : cases) {
    const std::size_t nameStart = c.line.size() - c.name.size();
    for (std::size_t n = 0; n <= c.line.size(); ++n) {
      const std::string prefix = c.line.substr(0, n);
      const auto entry = c.mlsd ? ParseMlsdExactCopy(prefix) : ParseExactCopy(prefix);
      if (n <= nameStart) {
        EXPECT_TRUE(!entry || (!entry->time && entry->date.empty())) << prefix;
      } else {
        ASSERT_TRUE(entry) << prefix;
        EXPECT_EQ(entry->name, c.line.substr(nameStart, n - nameStart));
      }
    }
  }
}

// Random lines of listing-like characters: whatever the readers make of one,
// the name is text of the line, and the line never crashes them.
TEST(HostileListingLine, RandomLinesNeverYieldTextFromElsewhere) {
  const std::string alphabet = " -drwxlbc0123456789:;=,.<>DIRAMPJanMarDecMärkMtype=filedirmodify/\\\t\r\x01\xe6\x9c\x88";
  std::mt19937 random(20240314);
  int entries = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line(random() % 120, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    if (i % 4 == 0) line = "-rw-r--r-- 1 u g 5 Mar 14 12:30 " + line;
    if (i % 4 == 1) line = "type=file;modify=20260314123000; " + line;
    for (const auto& entry : {ParseExactCopy(line), ParseMlsdExactCopy(line)}) {
      if (!entry) continue;
      ++entries;
      EXPECT_FALSE(entry->name.empty()) << line;
      EXPECT_NE(line.find(entry->name), std::string::npos) << line;
      EXPECT_NE(line.find(entry->size), std::string::npos) << line;
    }
  }
  EXPECT_GT(entries, 0) << "the prefixed lines are listing lines";
}

TEST(HostileListingLine, BlanksAndFieldsOnlyGiveNoEntry) {
  for (const std::string& line : {std::string(), std::string(100000, ' '), std::string(100000, 'x'),
                                  std::string("drwxr-xr-x"), std::string("drwxr-xr-x ") + std::string(50000, ' '),
                                  std::string("03-14-99  12:30PM       <DIR>"), std::string("Mar 14 12:30 x y z w v"),
                                  std::string(100000, ';'), std::string("type=file;") + std::string(50000, ';'),
                                  std::string("type=file size=5 no semicolons")}) {
    EXPECT_FALSE(ParseExactCopy(line)) << line.substr(0, 40);
    EXPECT_FALSE(ParseMlsdExactCopy(line)) << line.substr(0, 40);
  }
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
    const auto entry = transfer::ParseListingLine(lines[i], kListingNow);
    ASSERT_TRUE(entry) << lines[i];
    const std::string n = std::to_string(i);
    const std::string expected[] = {"file " + n + ".txt", "folder " + n, "eight " + n + ".dat", "dos " + n};
    ASSERT_EQ(entry->name, expected[i % 4]);
    folders += entry->kind == EntryKind::Folder;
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
