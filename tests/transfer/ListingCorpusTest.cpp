// The corpus of listing lines (data/*.tsv, see ListingCorpus.h): the lines that
// real servers sent for the odd tree, and constructed lines of every layout
// family, each with the entry expected from it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/transfer/ListingCorpus.h"
#include "tests/transfer/ListingLineCheck.h"
#include "tests/transfer/OddTree.h"

using listing_test::Corpus;

namespace {

Corpus Load(const char* name) {
  Corpus corpus;
  EXPECT_TRUE(listing_test::LoadCorpus(std::string(KAVO_LISTING_CORPUS_DIR "/") + name, corpus));
  return corpus;
}

// Every line gives its expected entry; returns the entries per source.
std::map<std::string, int> Check(const Corpus& corpus) {
  LocalTimeZone utc("UTC0");
  std::map<std::string, int> entries;
  for (const auto& c : corpus.records) {
    const auto read = c.reader == "mlsd" ? ParseMlsdExactCopy(c.line, corpus.now) : ParseExactCopy(c.line, corpus.now);
    EXPECT_EQ(Describe(read), Describe(c.entry)) << c.where << ": " << c.line;
    entries[c.source] += c.entry.has_value();
  }
  return entries;
}

}  // namespace

TEST(ListingCorpus, EachServerListedEachEntryOfTheOddTree) {
  const auto entries = Check(Load("listings-captured.tsv"));
  // The servers of ListingServers.h, with each way they list.
  const std::map<std::string, int> expected = {
      {"pyftpdlib", 0}, {"pyftpdlib-mlsd", 0}, {"vsftpd", 0},   {"proftpd", 0},
      {"proftpd-mlsd", 0}, {"pure-ftpd", 0}, {"pure-ftpd-mlsd", 0}, {"inetutils-ftpd", 0}};
  EXPECT_EQ(entries.size(), expected.size());
  for (const auto& [source, none] : expected) {
    const auto found = entries.find(source);
    EXPECT_EQ(found == entries.end() ? 0 : std::size_t(found->second), listing_test::OddTreeEntryCount()) << source;
  }
}

TEST(ListingCorpus, ConstructedLinesOfEveryFamily) {
  const auto entries = Check(Load("listings-constructed.tsv"));
  for (const char* family :
       {"unix", "unix-numeric", "unix-language", "unix-cjk", "unix-columns", "unix-size", "unix-nodate", "dos", "mlsd"})
    EXPECT_GT(entries.count(family) ? entries.at(family) : 0, 0) << family;
  EXPECT_TRUE(entries.count("other")) << "lines that list nothing";
}
