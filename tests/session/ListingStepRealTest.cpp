// The listing step against real servers: after FEAT the session lists with
// MLSD where the server offers it (pyftpdlib, proftpd, pure-ftpd) and with
// LIST where it does not (vsftpd, inetutils' ftpd), reads the listing file
// with the matching reader so that every entry of the odd tree comes back,
// and every file fetched by the name as listed arrives.

#include <QDir>
#include <QFile>

#include <ctime>
#include <map>

#include "session/RemoteListing.h"
#include "tests/session/LoneSession.h"
#include "tests/support/FileText.h"
#include "tests/transfer/ListingLineCheck.h"
#include "tests/transfer/ListingServers.h"

using listing_test::ExpectedEntry;
using listing_test::ListingServer;

namespace {

// One way per server: MLSD where it offers it.
std::vector<ListingServer> PreferredListings() {
  std::vector<ListingServer> servers;
  for (const ListingServer& server : listing_test::ListingServers())
    if (server.name.ends_with("-mlsd") || (server.name == "vsftpd" || server.name == "inetutils-ftpd"))
      servers.push_back(server);
  return servers;
}

// The entry the session's state holds after a line was read.
transfer::ListingEntry StateEntry(const session::SessionState& state) {
  transfer::ListingEntry entry{state.EntryName, state.EntrySize, state.EntryDate, transfer::EntryKind::File,
                               state.EntryTime};
  if (state.EntryIsDir) entry.kind = transfer::EntryKind::Folder;
  if (state.EntryIsLink) entry.kind = transfer::EntryKind::Link;
  return entry;
}

class ListingStepReal : public SessionLogic, public ::testing::WithParamInterface<ListingServer> {
 protected:
  // The servers, started by the test, show their times in UTC as well.
  LocalTimeZone utc_{"UTC0"};
};

}  // namespace

TEST_P(ListingStepReal, TheListingComesFromMlsdWhereOfferedAndEachNameGoesBackAsListed) {
  const ListingServer& kind = GetParam();
  const auto server = kind.make();
  ASSERT_TRUE(server->Start());
  std::vector<listing_test::TreeItem> items;
  ASSERT_TRUE(listing_test::BuildOddTree(server->Root(), items));
  LoneSession lone;
  lone.Connect(server->Port(), server->UserName(), server->Password(), std::string("/") + listing_test::kOddFolder);
  ASSERT_TRUE(lone.state.Connected);
  ASSERT_EQ(lone.state.LastErrorCode, 0);

  const bool mlsd = kind.style.reader == listing_test::Reader::Mlsd;
  const Lines dialogue = lone.Dialogue();
  EXPECT_EQ(std::count(dialogue.begin(), dialogue.end(), "> FEAT"), 1);
  EXPECT_EQ(std::count(dialogue.begin(), dialogue.end(), "> MLSD"), mlsd ? 1 : 0);
  EXPECT_EQ(std::count(dialogue.begin(), dialogue.end(), "> LIST"), mlsd ? 0 : 1);
  EXPECT_EQ(std::count(dialogue.begin(), dialogue.end(), "> OPTS UTF8 ON"), lone.client.Features().Utf8 ? 1 : 0);
  EXPECT_EQ(lone.state.ListingMlsd, mlsd);

  const std::int64_t now = std::time(nullptr);
  const auto expected = listing_test::ExpectedEntries(items, kind.style, now);
  const std::string listing = ReadFileText(LocalPath("ftpdir.txt"));
  std::map<const ExpectedEntry*, int> seen;
  std::vector<std::string> files;
  for (const std::string_view line : transfer::SplitListingLines(listing)) {
    const bool listed = session::ParseDirEntry(lone.state, line);
    const ExpectedEntry* entry = listing_test::EntryOfLine(line, expected);
    if (!entry) {
      EXPECT_FALSE(listed) << line;
      continue;
    }
    ++seen[entry];
    EXPECT_EQ(Describe(StateEntry(lone.state)), Describe(entry->entry)) << line;
    if (entry->entry.kind == transfer::EntryKind::File && entry->entry.size.size() < 4) files.push_back(lone.state.EntryName);
  }
  for (const ExpectedEntry& entry : expected) EXPECT_EQ(seen[&entry], 1) << "listed: " << entry.shown;

  // Each file asked for by the name read from the listing: the server's bytes
  // arrive. A LIST line cannot say that a name begins with blanks (the name
  // read lacks them and names no file), and pure-ftpd refuses names with a
  // backslash (553) as a rule of its own.
  lone.view.choices.DirectoryListings = false;
  lone.client.SetBinary(true);
  lone.client.TypeSet();
  int fetched = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const QString onDisk =
        QDir(server->Root()).filePath(QString(listing_test::kOddFolder) + "/" + QString::fromStdString(name));
    if (!QFile::exists(onDisk)) {
      EXPECT_FALSE(mlsd) << "MLSD gives every name exactly";
      continue;
    }
    if (kind.name.starts_with("pure-ftpd") && name.find('\\') != std::string::npos) continue;
    lone.state.LastErrorCode = 0;
    QFile::remove(QString::fromStdString(LocalPath("fetched")));
    lone.client.SetHostFileName(name);
    lone.client.SetLocalFileName("C:\\fetched");
    lone.client.Get();
    EXPECT_EQ(lone.state.LastErrorCode, 0);
    EXPECT_EQ(ReadFileText(LocalPath("fetched")), ReadFileText(onDisk.toStdString()));
    ++fetched;
  }
  EXPECT_GE(fetched, 10);
}

INSTANTIATE_TEST_SUITE_P(Peers, ListingStepReal, ::testing::ValuesIn(PreferredListings()), [](const auto& info) {
  std::string name = info.param.name;
  std::erase(name, '-');
  return name;
});
