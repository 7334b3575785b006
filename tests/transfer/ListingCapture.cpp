// Regenerates the captured part of the listing corpus:
//
//   build/bin/listing_capture tests/transfer/data/listings-captured.tsv
//
// Serves the odd tree (OddTree.h) with each server of ListingServers.h on
// 127.0.0.1 (as root, as vsftpd and inetutils' ftpd need), lists it with LIST
// and, where the server offers it, MLSD, and writes every line of each
// listing beside the entry expected from it. Servers and this tool run in
// UTC. Exits with 1, saying why, when a server fails or its listing does not
// hold each entry exactly once.

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>

#include "tests/transfer/ListingCorpus.h"
#include "tests/transfer/ListingServers.h"

using listing_test::ExpectedEntry;

namespace {

bool Capture(const listing_test::ListingServer& kind, std::int64_t now, std::ofstream& out) {
  const auto server = kind.make();
  std::vector<listing_test::TreeItem> items;
  std::vector<std::string> lines;
  ::testing::AssertionResult done = server->Start();
  if (done) done = listing_test::BuildOddTree(server->Root(), items);
  if (done) done = listing_test::ListOddTree(*server, listing_test::Command(kind.style), lines);
  if (!done) {
    std::fprintf(stderr, "listing_capture: %s: %s\n", kind.name.c_str(), done.message());
    return false;
  }
  const std::vector<ExpectedEntry> expected = listing_test::ExpectedEntries(items, kind.style, now);
  const std::string reader = kind.style.reader == listing_test::Reader::Mlsd ? "mlsd" : "list";
  std::map<const ExpectedEntry*, int> seen;
  out << "# " << kind.name << "\n";
  for (const std::string& line : lines) {
    const ExpectedEntry* entry = listing_test::EntryOfLine(line, expected);
    if (entry) ++seen[entry];
    listing_test::WriteRecord(out, kind.name, reader, line,
                              entry ? std::optional(entry->entry) : std::nullopt);
  }
  bool complete = true;
  for (const ExpectedEntry& entry : expected) {
    if (seen[&entry] == 1) continue;
    std::fprintf(stderr, "listing_capture: %s listed \"%s\" %d times\n", kind.name.c_str(), entry.shown.c_str(),
                 seen[&entry]);
    complete = false;
  }
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC0", 1);
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: listing_capture OUTPUT.tsv\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "listing_capture: cannot write %s\n", argv[1]);
    return 1;
  }
  const std::int64_t now = std::time(nullptr);
  out << "# LIST and MLSD output of real servers for the odd tree of tests/transfer/OddTree.cpp, captured by\n"
         "# listing_capture at the moment below. Fields as described in ListingCorpus.h.\n";
  listing_test::WriteNow(out, now);
  bool ok = true;
  for (const auto& server : listing_test::ListingServers()) ok = Capture(server, now, out) && ok;
  out.close();
  return ok && out ? 0 : 1;
}
