// Regenerates the captured part of the listing corpus:
//
//   build/bin/listing_capture tests/transfer/data/listings-captured.tsv
//
// Serves the odd tree (OddTree.h) with pyftpdlib and with vsftpd on 127.0.0.1
// (as root, as vsftpd needs), lists it with the engine, and writes every line
// of each listing beside the entry expected from it. Exits with 1, saying why,
// when a server fails or its listing does not hold each entry exactly once.

#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"
#include "tests/transfer/OddTree.h"

using listing_test::ExpectedEntry;

namespace {

bool Capture(const char* source, peers::RealFtpServer& server, std::ofstream& out) {
  std::vector<ExpectedEntry> expected;
  std::vector<std::string> lines;
  ::testing::AssertionResult done = server.Start();
  if (done) done = listing_test::BuildOddTree(server.Root(), expected);
  if (done) done = listing_test::ListOddTree(server, lines);
  if (!done) {
    std::fprintf(stderr, "listing_capture: %s: %s\n", source, done.message());
    return false;
  }
  std::map<const ExpectedEntry*, int> seen;
  out << "# " << source << "\n";
  for (const std::string& line : lines) {
    const ExpectedEntry* entry = listing_test::EntryOfLine(line, expected);
    if (!entry) {
      std::fprintf(stderr, "listing_capture: %s: a line of no entry, kept as such: %s\n", source, line.c_str());
      out << source << '\t' << line << "\t\t\t\tnone\n";
      continue;
    }
    ++seen[entry];
    out << source << '\t' << line << '\t' << entry->name << '\t' << entry->size << '\t' << entry->date << '\t'
        << (entry->isDir ? "dir" : "file") << '\n';
  }
  bool complete = true;
  for (const ExpectedEntry& entry : expected) {
    if (seen[&entry] == 1) continue;
    std::fprintf(stderr, "listing_capture: %s listed \"%s\" %d times\n", source, entry.shown.c_str(), seen[&entry]);
    complete = false;
  }
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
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
  const std::time_t now = std::time(nullptr);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&now));
  out << "# LIST output of real servers for the odd tree of tests/transfer/OddTree.cpp, captured " << day
      << " by listing_capture.\n"
         "# source, TAB, the line as sent, TAB, expected name, size, date and kind (dir, file or none).\n";
  peers::PyFtpdServer pyftpd;
  peers::VsftpdServer vsftpd;
  const bool ok = Capture("pyftpdlib", pyftpd, out) && Capture("vsftpd", vsftpd, out);
  out.close();
  return ok && out ? 0 : 1;
}
