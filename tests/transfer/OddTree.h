#pragma once
// A folder of awkward names for listing tests, served by a real FTP server:
// blanks inside a name, leading and trailing blanks, " -> " inside a file's
// and a folder's name, ";", "=" and a date inside names, links to a folder, to
// a file and to nothing, a sparse file over 4 GiB, entries from this year and
// from 1999, unicode names. Each entry comes with what a LIST or MLSD reader
// must read from the server's line for it.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/ListingParser.h"

namespace listing_test {

enum class Reader { List, Mlsd };

// How a server lists the tree, where servers differ.
struct ListingStyle {
  Reader reader = Reader::List;
  bool followsLinks = false;  // MLSD: a link is listed as what it leads to (pyftpdlib)
  bool folderSizes = false;   // MLSD: folders have a size (pyftpdlib)
};

struct ExpectedEntry {
  std::string shown;  // how its line ends: the name, or "name -> target" for a link in LIST
  transfer::ListingEntry entry;
};

// One entry of the tree as built.
struct TreeItem {
  std::string name;
  transfer::EntryKind kind;
  std::string target;  // of a link
  long long size;      // as lstat gives it
  std::int64_t time;   // mtime, seconds since 1970 (lstat's)
  bool old;            // from 1999, else from the last month
};

// The folder below the server's root that holds the tree.
inline constexpr char kOddFolder[] = "odd";

// How many entries the tree has.
std::size_t OddTreeEntryCount();

// Builds the tree in root/odd.
::testing::AssertionResult BuildOddTree(const QString& root, std::vector<TreeItem>& items);

// What a listing of the tree, read at now (the servers and the test in UTC),
// must yield for each entry that it lists.
std::vector<ExpectedEntry> ExpectedEntries(const std::vector<TreeItem>& items, const ListingStyle& style,
                                           std::int64_t now);

// The entry that the line lists: the one whose shown name ends the line after a
// blank (the longest, so that a link's line is not taken for its target's); null
// for a line that lists none.
const ExpectedEntry* EntryOfLine(std::string_view line, const std::vector<ExpectedEntry>& entries);

}  // namespace listing_test
