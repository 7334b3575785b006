/*
 * Reads and writes the tab-separated listing corpus in one format. LoadCorpus takes the file line
 * by line: a "# now:" comment sets the corpus moment, other comments are skipped, and each record
 * is split into eight fields whose line, name and date are unescaped and whose kind and time are
 * parsed. WriteNow and WriteRecord produce that same layout, with Escaped as the inverse of
 * Unescaped. Any record must come after the "# now:" line.
 */
#include "tests/transfer/ListingCorpus.h"

#include <QFile>
#include <QList>

#include <ctime>

#include "tests/transfer/ListingLineCheck.h"

namespace listing_test {

namespace {

constexpr char kNowComment[] = "# now: ";

// Gives -1 for a byte that is not a hex digit, so Unescaped leaves a malformed "\x" sequence as
// literal text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescaped(const QByteArray& text) {
  std::string bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text: "a\x09b" becomes 'a', a tab, 'b', while "\xZ1"
    // stays as its four bytes.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
        HexValue(text[i + 3]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// Tabs, line ends, other control bytes and backslashes as "\xHH"; the rest as it is.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal "\x41" in a line is written as "\x5cx41" and
    // reads back unchanged, not as 'A'.
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::int64_t> ParseTime(const QByteArray& text, bool& ok) {
  ok = true;
  // "-" means no time and still counts as valid, since ok stays true.
  if (text == "-") return std::nullopt;
  std::tm parts{};
  const std::string s = text.toStdString();
  const char* end = strptime(s.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
  // The whole text must match; any trailing character fails it. timegm reads the parts as UTC.
  ok = end && *end == '\0';
  return ok ? std::optional<std::int64_t>(timegm(&parts)) : std::nullopt;
}

}  // namespace

::testing::AssertionResult LoadCorpus(const std::string& path, Corpus& corpus) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return ::testing::AssertionFailure() << "cannot read " << path;
  corpus = {};
  int number = 0;
  while (!file.atEnd()) {
    ++number;
    QByteArray text = file.readLine();
    // The file's base name and 1-based line number; with no slash, rfind gives npos and npos + 1
    // wraps to 0, so the whole path is kept.
    const std::string where = path.substr(path.rfind('/') + 1) + ":" + std::to_string(number);
    // A final line without a line feed is rejected rather than read short.
    if (!text.endsWith('\n')) return ::testing::AssertionFailure() << where << ": a record ends with a line feed";
    text.chop(1);
    if (text.startsWith(kNowComment)) {
      bool ok = false;
      corpus.now = ParseTime(text.mid(sizeof kNowComment - 1), ok).value_or(0);
      if (!ok) return ::testing::AssertionFailure() << where << ": not a moment";
      continue;
    }
    if (text.startsWith('#')) continue;
    // A now of 0 means no "# now:" line has been read yet.
    if (corpus.now == 0) return ::testing::AssertionFailure() << where << ": a record before \"# now:\"";
    const QList<QByteArray> f = text.split('\t');
    if (f.size() != 8) return ::testing::AssertionFailure() << where << ": " << f.size() << " fields, not 8";
    if (f[1] != "list" && f[1] != "mlsd") return ::testing::AssertionFailure() << where << ": reader " << f[1].data();
    CorpusRecord record{where, f[0].toStdString(), f[1].toStdString(), Unescaped(f[2]), std::nullopt};
    // With "none", the name, size, date and time fields are not read.
    if (f[6] != "none") {
      transfer::ListingEntry entry;
      entry.name = Unescaped(f[3]);
      entry.size = f[4].toStdString();
      entry.date = Unescaped(f[5]);
      if (f[6] == "dir")
        entry.kind = transfer::EntryKind::Folder;
      else if (f[6] == "link")
        entry.kind = transfer::EntryKind::Link;
      else if (f[6] != "file")
        return ::testing::AssertionFailure() << where << ": kind " << f[6].data();
      bool ok = false;
      entry.time = ParseTime(f[7], ok);
      if (!ok) return ::testing::AssertionFailure() << where << ": time " << f[7].data();
      record.entry = std::move(entry);
    }
    corpus.records.push_back(std::move(record));
  }
  if (corpus.now == 0) return ::testing::AssertionFailure() << path << ": no \"# now:\"";
  return ::testing::AssertionSuccess();
}

void WriteNow(std::ostream& out, std::int64_t now) { out << kNowComment << TimeText(now) << "\n"; }

void WriteRecord(std::ostream& out, const std::string& source, const std::string& reader, const std::string& line,
                 const std::optional<transfer::ListingEntry>& entry) {
  out << source << '\t' << reader << '\t' << Escaped(line) << '\t';
  if (entry)
    out << Escaped(entry->name) << '\t' << entry->size << '\t' << Escaped(entry->date) << '\t' << KindText(entry->kind)
        << '\t' << TimeText(entry->time) << '\n';
  else
    out << "\t\t\tnone\t-\n";
}

}  // namespace listing_test
