/*
 * Builds the odd tree on disk and works out what a listing reader must yield for each of its
 * entries. The kItems table drives both: BuildOddTree creates every entry, then sets its time and
 * records lstat's size and mtime as TreeItems. ExpectedEntries turns those into ListingEntry
 * values for one listing style, with dates formatted as servers show them, and EntryOfLine matches
 * a received line to one of them. BuildOddTree has to run before ExpectedEntries, because the
 * expected sizes and times come from its TreeItems.
 */
#include "tests/transfer/OddTree.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace listing_test {

namespace {

using transfer::EntryKind;

struct Item {
  const char* name;
  EntryKind kind;
  const char* target;  // of a link
  long long size;      // of a file
  bool old;            // from 1999, else from the last month
};

// 4,294,967,297 bytes, one more than 4 GiB and more than any unsigned 32-bit count holds.
constexpr long long kBeyond4GiB = (1LL << 32) + 1;

// A link's target names another item here; ExpectedEntries looks targets up by name when links are
// followed.
constexpr Item kItems[] = {
    {"plain.txt", EntryKind::File, "", 5, false},
    {"old.txt", EntryKind::File, "", 3, true},
    {"read me.txt", EntryKind::File, "", 11, false},
    {"two  blanks.txt", EntryKind::File, "", 0, false},
    {" leading blank.txt", EntryKind::File, "", 7, false},
    {"trailing blank ", EntryKind::File, "", 1, false},
    {"two trailing  ", EntryKind::File, "", 2, false},
    {"arrow -> inside.txt", EntryKind::File, "", 2, false},
    {"semi;colon; name.txt", EntryKind::File, "", 6, false},
    {"type=dir; fake.txt", EntryKind::File, "", 8, false},
    {"2024-01-02 12:30 dated.txt", EntryKind::File, "", 10, false},
    {"Jan  1  2000 notes", EntryKind::File, "", 12, true},
    {"back\\slash.txt", EntryKind::File, "", 13, false},
    {"big.bin", EntryKind::File, "", kBeyond4GiB, false},
    {"café.txt", EntryKind::File, "", 4, true},
    {"日本語.txt", EntryKind::File, "", 9, false},
    {"sub", EntryKind::Folder, "", 0, false},
    {"sub dir", EntryKind::Folder, "", 0, false},
    {"old dir", EntryKind::Folder, "", 0, true},
    {"folder -> inside", EntryKind::Folder, "", 0, false},
    {"Ωmega", EntryKind::Folder, "", 0, false},
    {"dirlink", EntryKind::Link, "sub", 0, false},
    {"filelink.txt", EntryKind::Link, "plain.txt", 0, true},
    {"link with blanks", EntryKind::Link, "read me.txt", 0, false},
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 12:30 UTC on a day of the last month whose number has two digits, so that
// servers that pad days with a blank and those that pad with a zero agree.
std::time_t RecentTime() {
  // Starts 20 days back and steps back a day at a time until the day has two digits; if 20 days
  // ago was the 5th, five more steps reach the last day of the month before.
  std::time_t t = std::time(nullptr) - 20 * 86400;
  std::tm parts{};
  for (gmtime_r(&t, &parts); parts.tm_mday < 10; gmtime_r(&t, &parts)) t -= 86400;
  parts.tm_hour = 12;
  parts.tm_min = 30;
  parts.tm_sec = 0;
  return timegm(&parts);
}

std::time_t TimeIn1999() {
  std::tm parts{};
  // 14 March 1999, 12:30 UTC; tm_year counts from 1900 and tm_mon from 0.
  parts.tm_year = 99;
  parts.tm_mon = 2;
  parts.tm_mday = 14;
  parts.tm_hour = 12;
  parts.tm_min = 30;
  return timegm(&parts);
}

std::tm Utc(std::int64_t t) {
  const std::time_t moment = t;
  std::tm parts{};
  gmtime_r(&moment, &parts);
  return parts;
}

// Servers show the time of day within six months, else the year; LIST dates
// come with single blanks, MLSD dates padded the way ls pads them.
std::string DateText(std::int64_t t, bool old, Reader reader) {
  const std::tm parts = Utc(t);
  char text[32];
  // Gives "Mar 14 12:30" or "Mar 14 1999" for LIST, and for MLSD a day padded to two places with
  // two blanks before a year, as in "Mar 14  1999".
  const char* format = reader == Reader::List ? (old ? "%s %d %d" : "%s %d %02d:%02d")
                                              : (old ? "%s %2d  %d" : "%s %2d %02d:%02d");
  if (old)
    std::snprintf(text, sizeof text, format, kMonths[parts.tm_mon], parts.tm_mday, parts.tm_year + 1900);
  else
    std::snprintf(text, sizeof text, format, kMonths[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min);
  return text;
}

// A LIST date of 1999 gives the day alone.
std::int64_t ListedTime(std::int64_t t, bool old, Reader reader) {
  // An old LIST line has no time of day, so the reader can only give midnight: 12:30 on 14 March
  // 1999 loses t % 86400 = 45000 seconds.
  return reader == Reader::List && old ? t - t % 86400 : t;
}

::testing::AssertionResult Failed(const std::string& what, const std::string& path) {
  // Reads errno straight away, while it still holds the failed call's error.
  return ::testing::AssertionFailure() << what << " " << path << ": " << std::strerror(errno);
}

::testing::AssertionResult Create(const Item& item, const std::string& path) {
  switch (item.kind) {
    case EntryKind::Folder:
      if (mkdir(path.c_str(), 0755) != 0) return Failed("cannot create the folder", path);
      break;
    case EntryKind::Link:
      // The target is stored as given, so it is resolved relative to the link's own folder.
      if (symlink(item.target, path.c_str()) != 0) return Failed("cannot create the link", path);
      break;
    case EntryKind::File: {
      // O_EXCL makes the call fail if the name already exists, so a tree is built only into an
      // empty odd folder.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return Failed("cannot create", path);
      // A file of zeros; the large one stays sparse.
      const bool sized = ftruncate(fd, item.size) == 0;
      close(fd);
      if (!sized) return Failed("cannot size", path);
      break;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

std::size_t OddTreeEntryCount() { return std::size(kItems); }

::testing::AssertionResult BuildOddTree(const QString& root, std::vector<TreeItem>& items) {
  const std::string folder = QFile::encodeName(root).toStdString() + "/" + kOddFolder;
  // The chmod sets 0755 outright, since mkdir's mode is narrowed by the umask.
  if (mkdir(folder.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0)
    return Failed("cannot create the folder", folder);
  for (const Item& item : kItems) {
    if (auto created = Create(item, folder + "/" + item.name); !created) return created;
  }
  // Times last, when no entry changes any more.
  const std::time_t recent = RecentTime(), old = TimeIn1999();
  items.clear();
  for (const Item& item : kItems) {
    const std::string path = folder + "/" + item.name;
    const std::time_t when = item.old ? old : recent;
    // Both the access time and the modification time get the same moment.
    const timespec times[2] = {{when, 0}, {when, 0}};
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW dates the link itself, so filelink.txt can be old while plain.txt is
    // recent.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Failed("cannot date", path);
    if (lstat(path.c_str(), &status) != 0) return Failed("cannot stat", path);
    // lstat gives a link's own size, the length of its target text: 9 for "plain.txt".
    items.push_back({item.name, item.kind, item.target, status.st_size, status.st_mtim.tv_sec, item.old});
  }
  return ::testing::AssertionSuccess();
}

std::vector<ExpectedEntry> ExpectedEntries(const std::vector<TreeItem>& items, const ListingStyle& style,
                                           std::int64_t now) {
  std::vector<ExpectedEntry> expected;
  const bool list = style.reader == Reader::List;
  for (const TreeItem& item : items) {
    // A link followed is listed as its target.
    const TreeItem* listed = &item;
    // A followed link takes its target's kind, size and time but keeps its own name.
    if (item.kind == EntryKind::Link && style.followsLinks)
      for (const TreeItem& target : items)
        if (target.name == item.target) listed = &target;
    transfer::ListingEntry entry;
    entry.kind = listed->kind;
    // LIST names lose their leading blanks, so " leading blank.txt" is read as "leading
    // blank.txt"; MLSD names keep them.
    entry.name = list ? item.name.substr(item.name.find_first_not_of(' ')) : item.name;
    // The size is empty only for a folder in MLSD from a server that gives folders no size.
    entry.size = listed->kind != EntryKind::Folder || list || style.folderSizes ? std::to_string(listed->size) : "";
    // Within six months up to now the time of day, else the year.
    const bool old = listed->time <= now - 31556952 / 2;
    entry.date = DateText(listed->time, old, style.reader);
    entry.time = ListedTime(listed->time, old, style.reader);
    // A LIST line for a link ends in "dirlink -> sub", so that whole text is what must end the
    // line.
    const std::string shown = list && item.kind == EntryKind::Link ? item.name + " -> " + item.target : item.name;
    expected.push_back({shown, entry});
  }
  return expected;
}

const ExpectedEntry* EntryOfLine(std::string_view line, const std::vector<ExpectedEntry>& entries) {
  const ExpectedEntry* found = nullptr;
  for (const ExpectedEntry& entry : entries) {
    const std::string ending = " " + entry.shown;
    // " read me.txt" also ends the line of "link with blanks -> read me.txt", so the longer match
    // must win.
    if (line.ends_with(ending) && (!found || entry.shown.size() > found->shown.size())) found = &entry;
  }
  return found;
}

}  // namespace listing_test
