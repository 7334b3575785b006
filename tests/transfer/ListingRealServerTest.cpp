// Real servers list the odd tree (OddTree.h) live, and the parser reads every
// entry back from their lines: name, size, date and kind.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "tests/support/RealFtpServers.h"
#include "tests/transfer/ListingLineCheck.h"
#include "tests/transfer/OddTree.h"

using listing_test::ExpectedEntry;

namespace {

class ListingFromRealServer : public ::testing::TestWithParam<peers::FtpServerKind> {};

}  // namespace

TEST_P(ListingFromRealServer, EveryEntryOfTheOddTreeIsReadBack) {
  const auto server = GetParam().make();
  ASSERT_TRUE(server->Start());
  std::vector<ExpectedEntry> expected;
  ASSERT_TRUE(listing_test::BuildOddTree(server->Root(), expected));
  std::vector<std::string> lines;
  ASSERT_TRUE(listing_test::ListOddTree(*server, lines));

  std::map<const ExpectedEntry*, int> seen;
  for (const std::string& line : lines) {
    const ExpectedEntry* entry = listing_test::EntryOfLine(line, expected);
    if (!entry) {
      // Whatever else a server sends ("total" and the like) must not become an entry.
      EXPECT_FALSE(ParseExactCopy(line)) << line;
      continue;
    }
    ++seen[entry];
    EXPECT_EQ(Describe(ParseExactCopy(line)),
              Describe(transfer::ListingEntry{entry->name, entry->size, entry->date, entry->isDir}))
        << line;
  }
  for (const ExpectedEntry& entry : expected) EXPECT_EQ(seen[&entry], 1) << "listed: " << entry.shown;
}

INSTANTIATE_TEST_SUITE_P(Peers, ListingFromRealServer, ::testing::ValuesIn(peers::RealFtpServerKinds()), peers::FtpServerKindName);
