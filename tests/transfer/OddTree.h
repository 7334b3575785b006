#pragma once
// A folder of awkward names for listing tests, served by a real FTP server:
// blanks inside a name, a leading and a trailing blank, " -> " inside a file's
// and a folder's name, links to a folder and to a file, a sparse file over
// 4 GiB, entries from this year and from 1999, unicode names. Each entry comes
// with what the listing parser must read from the server's line for it.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/RealFtpServer.h"

namespace listing_test {

struct ExpectedEntry {
  std::string shown;  // the name as the server prints it: "name", or "name -> target" for a link
  std::string name;
  std::string size;
  std::string date;
  bool isDir = false;
};

// The folder below the server's root that holds the tree.
inline constexpr char kOddFolder[] = "odd";

// Builds the tree in root/odd and gives the entries its listing must yield.
::testing::AssertionResult BuildOddTree(const QString& root, std::vector<ExpectedEntry>& expected);

// The server's LIST of /odd, fetched with the engine in ASCII mode into a file
// of the temporary folder, as lines.
::testing::AssertionResult ListOddTree(const peers::RealFtpServer& server, std::vector<std::string>& lines);

// The entry that the line lists: the one whose shown name ends the line after a
// blank (the longest, so that a link's line is not taken for its target's); null
// for a line that lists none.
const ExpectedEntry* EntryOfLine(std::string_view line, const std::vector<ExpectedEntry>& entries);

}  // namespace listing_test
