// The corpus of listing lines (data/*.tsv): lines that pyftpdlib and vsftpd
// sent for the odd tree, and hand-written lines of other layouts, each with the
// entry expected from it.

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/transfer/ListingLineCheck.h"

namespace {

struct CorpusLine {
  std::string where;  // file and line number
  std::string source;
  std::string line;
  std::optional<transfer::ListingEntry> entry;
};

// Reads one corpus file: comments start with "#"; a record is six fields
// separated by tabs: source, line, name, size, date, kind (dir, file or none).
void LoadCorpus(const char* name, std::vector<CorpusLine>& corpus) {
  QFile file(QString(KAVO_LISTING_CORPUS_DIR "/") + name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  int number = 0;
  while (!file.atEnd()) {
    ++number;
    QByteArray text = file.readLine();
    ASSERT_TRUE(text.endsWith('\n')) << name << ":" << number << ": a record ends with a line feed";
    text.chop(1);
    if (text.startsWith('#')) continue;
    const QList<QByteArray> fields = text.split('\t');
    const std::string where = std::string(name) + ":" + std::to_string(number);
    ASSERT_EQ(fields.size(), 6) << where;
    CorpusLine record{where, fields[0].toStdString(), fields[1].toStdString(), std::nullopt};
    if (fields[5] != "none") {
      ASSERT_TRUE(fields[5] == "dir" || fields[5] == "file") << where;
      record.entry = transfer::ListingEntry{fields[2].toStdString(), fields[3].toStdString(),
                                            fields[4].toStdString(), fields[5] == "dir"};
    }
    corpus.push_back(std::move(record));
  }
}

}  // namespace

TEST(ListingCorpus, EveryLineGivesItsExpectedEntry) {
  std::vector<CorpusLine> corpus;
  ASSERT_NO_FATAL_FAILURE(LoadCorpus("listings-captured.tsv", corpus));
  ASSERT_NO_FATAL_FAILURE(LoadCorpus("listings-handwritten.tsv", corpus));
  std::map<std::string, int> entriesBySource;
  for (const CorpusLine& c : corpus) {
    EXPECT_EQ(Describe(ParseExactCopy(c.line)), Describe(c.entry)) << c.where << ": " << c.line;
    entriesBySource[c.source] += c.entry.has_value();
  }
  // The odd tree has 17 entries; each server lists each of them.
  EXPECT_EQ(entriesBySource["pyftpdlib"], 17);
  EXPECT_EQ(entriesBySource["vsftpd"], 17);
  EXPECT_GT(entriesBySource["unix"], 0);
  EXPECT_GT(entriesBySource["dos"], 0);
}
