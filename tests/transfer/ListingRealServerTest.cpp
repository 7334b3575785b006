// Real servers list the odd tree (OddTree.h) live, with LIST and, where they
// offer it, MLSD, and the readers give every entry back from their lines:
// name, size, date, kind and time.

#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "tests/transfer/ListingLineCheck.h"
#include "tests/transfer/ListingServers.h"

using listing_test::ExpectedEntry;
using listing_test::ListingServer;

namespace {

class ListingFromRealServer : public ::testing::TestWithParam<ListingServer> {
 protected:
  // The servers, started by the test, show their times in UTC as well.
  LocalTimeZone utc_{"UTC0"};
};

}  // namespace

TEST_P(ListingFromRealServer, EveryEntryOfTheOddTreeIsReadBack) {
  const ListingServer& kind = GetParam();
  const auto server = kind.make();
  ASSERT_TRUE(server->Start());
  std::vector<listing_test::TreeItem> items;
  ASSERT_TRUE(listing_test::BuildOddTree(server->Root(), items));
  std::vector<std::string> lines;
  ASSERT_TRUE(listing_test::ListOddTree(*server, listing_test::Command(kind.style), lines));
  const std::int64_t now = std::time(nullptr);
  const auto expected = listing_test::ExpectedEntries(items, kind.style, now);
  const bool mlsd = kind.style.reader == listing_test::Reader::Mlsd;

  std::map<const ExpectedEntry*, int> seen;
  for (const std::string& line : lines) {
    const auto read = mlsd ? ParseMlsdExactCopy(line, now) : ParseExactCopy(line, now);
    const ExpectedEntry* entry = listing_test::EntryOfLine(line, expected);
    if (!entry) {
      // Whatever else a server sends ("total", the folder itself) must not become an entry.
      EXPECT_FALSE(read) << line;
      continue;
    }
    ++seen[entry];
    EXPECT_EQ(Describe(read), Describe(entry->entry)) << line;
  }
  for (const ExpectedEntry& entry : expected) EXPECT_EQ(seen[&entry], 1) << "listed: " << entry.shown;
}

INSTANTIATE_TEST_SUITE_P(Peers, ListingFromRealServer, ::testing::ValuesIn(listing_test::ListingServers()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });
