#pragma once
// The corpus of listing lines (data/*.tsv): each line a server sends, or might
// send, with the entry expected from it.
//
// A file starts with comments ("#"), one of which gives the moment its lines
// are read at ("# now: 2026-06-13 12:00:00", UTC); a record is eight fields
// separated by tabs: source, reader (list or mlsd), the line, then the
// expected name, size, date, kind (dir, file, link, or none for no entry) and
// time ("2024-03-14 12:30:00", UTC, or "-"). In the line, name and date,
// "\xHH" stands for a byte (tabs, line ends, bytes of legacy encodings).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "transfer/ListingParser.h"

namespace listing_test {

struct CorpusRecord {
  std::string where;  // file and line number
  std::string source;
  std::string reader;  // "list" or "mlsd"
  std::string line;
  std::optional<transfer::ListingEntry> entry;
};

struct Corpus {
  std::int64_t now = 0;
  std::vector<CorpusRecord> records;
};

::testing::AssertionResult LoadCorpus(const std::string& path, Corpus& corpus);

// "# now: ..." for the moment given.
void WriteNow(std::ostream& out, std::int64_t now);
void WriteRecord(std::ostream& out, const std::string& source, const std::string& reader, const std::string& line,
                 const std::optional<transfer::ListingEntry>& entry);

}  // namespace listing_test
