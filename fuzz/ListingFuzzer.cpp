// The listing parser on anything a server might send: the text is split into
// lines, and each line (and the whole text as one line) is read as an entry.
// The same bytes also build a well-formed Unix or DOS line, which must be read
// back as built.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "transfer/ListingParser.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where the name stands in the line: at its end, or, for a link taken for a
// folder, before the " ->" of its target.
bool NameTakenFromLine(std::string_view line, const transfer::ListingEntry& entry) {
  if (line.ends_with(entry.name)) return true;
  if (!entry.isDir || (line[0] != 'l' && line[0] != 'L')) return false;
  for (std::size_t at = line.find(entry.name); at != std::string_view::npos; at = line.find(entry.name, at + 1))
    if (line.substr(at + entry.name.size()).starts_with(" ->")) return true;
  return false;
}

// One field of the line, or a device's "major, minor" with blanks between.
bool IsSizeField(std::string_view size) {
  const std::size_t blank = size.find(' ');
  if (blank == std::string_view::npos) return true;
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::size_t minor = size.find_first_not_of(' ', blank);
  return blank > 1 && size[blank - 1] == ',' && digits(size.substr(0, blank - 1)) &&
         minor != std::string_view::npos && digits(size.substr(minor));
}

// Two or three words joined by single blanks, each of them found in the line.
bool WordsOfLine(std::string_view line, std::string_view words) {
  int count = 0;
  while (!words.empty()) {
    const std::size_t blank = std::min(words.find(' '), words.size());
    if (blank == 0 || line.find(words.substr(0, blank)) == std::string_view::npos) return false;
    ++count;
    words.remove_prefix(std::min(blank + 1, words.size()));
  }
  return count == 2 || count == 3;
}

void CheckEntry(std::string_view line) {
  const auto entry = transfer::ParseListingLine(line);
  if (!entry) return;
  FUZZ_CHECK(!line.empty() && line[0] != ' ', "an entry from an empty line or one that starts with a blank");
  FUZZ_CHECK(!entry->name.empty() && entry->name[0] != ' ', "an empty name, or one with a leading blank");
  FUZZ_CHECK(entry->name.size() < line.size(), "a name as long as its line");
  FUZZ_CHECK(NameTakenFromLine(line, *entry), "a name that is not the end of its line");
  FUZZ_CHECK(WordsOfLine(line, entry->date), "a date made of something else than fields of its line");
  // DOS lines start with their date, Unix lines with a type letter.
  if (line[0] >= '0' && line[0] <= '9') {
    FUZZ_CHECK(entry->isDir == entry->size.empty(), "a DOS folder with a size, or a file without one");
    FUZZ_CHECK(entry->size.find_first_not_of("0123456789") == std::string::npos, "a DOS size that is no number");
  } else {
    FUZZ_CHECK(!entry->size.empty(), "no size on a Unix line");
    if (line[0] == 'd' || line[0] == 'D') FUZZ_CHECK(entry->isDir, "a folder's line read as a file");
    if (entry->isDir) FUZZ_CHECK(std::string_view("dDlL").find(line[0]) != std::string_view::npos,
                                 "a folder whose type is neither folder nor link");
  }
  if (!entry->size.empty()) {
    FUZZ_CHECK(IsSizeField(entry->size), "a size that is no field of its line");
    FUZZ_CHECK(line.find(entry->size) != std::string_view::npos, "a size not found in its line");
  }
}

std::string Digits(FuzzedDataProvider& in, std::size_t most) {
  std::string digits = std::to_string(in.ConsumeIntegral<std::uint64_t>());
  return digits.substr(0, std::max<std::size_t>(1, in.ConsumeIntegralInRange<std::size_t>(0, most)));
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// A field without blanks or line ends.
std::string Word(FuzzedDataProvider& in) {
  std::string word = in.ConsumeRandomLengthString(12);
  std::erase_if(word, [](char c) { return c == ' ' || IsLineEnd(c); });
  return word.empty() ? "x" : word;
}

void CheckBuiltLine(FuzzedDataProvider& in) {
  transfer::ListingEntry built;
  std::string line;
  const std::string blanks(in.ConsumeIntegralInRange(1, 3), ' ');
  if (in.ConsumeBool()) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    built.isDir = in.ConsumeBool();
    built.size = Digits(in, 12);
    const int day = in.ConsumeIntegralInRange(1, 31);
    const std::string when = in.ConsumeBool() ? TwoDigits(in.ConsumeIntegralInRange(0, 23)) + ":" +
                                                    TwoDigits(in.ConsumeIntegralInRange(0, 59))
                                              : std::to_string(in.ConsumeIntegralInRange(1970, 2099));
    built.date = std::string(in.PickValueInArray(months)) + " " + std::to_string(day) + " " + when;
    line = (built.isDir ? "drwxr-xr-x" : "-rw-r--r--") + blanks + Digits(in, 3) + " " + Word(in);
    if (in.ConsumeBool()) line += " " + Word(in);  // the group column is optional
    line += blanks + built.size + " " + built.date.substr(0, 4) + (day < 10 && in.ConsumeBool() ? " " : "") +
            built.date.substr(4) + blanks;
  } else {
    built.isDir = in.ConsumeBool();
    if (!built.isDir) built.size = Digits(in, 12);
    built.date = TwoDigits(in.ConsumeIntegralInRange(1, 12)) + "-" + TwoDigits(in.ConsumeIntegralInRange(1, 31)) +
                 "-" + (in.ConsumeBool() ? "99" : "2024") + " " + TwoDigits(in.ConsumeIntegralInRange(1, 12)) +
                 ":" + TwoDigits(in.ConsumeIntegralInRange(0, 59)) + (in.ConsumeBool() ? "PM" : "AM");
    line = built.date.substr(0, built.date.find(' ')) + blanks + built.date.substr(built.date.find(' ') + 1) +
           blanks + (built.isDir ? "<DIR>" : built.size) + blanks;
  }
  built.name = in.ConsumeRemainingBytesAsString();
  std::erase_if(built.name, IsLineEnd);
  built.name.erase(0, built.name.find_first_not_of(' '));
  if (built.name.empty()) built.name = "n";
  line += built.name;
  const auto entry = transfer::ParseListingLine(line);
  FUZZ_CHECK(entry, "a well-formed line read as no entry");
  FUZZ_CHECK(entry->name == built.name && entry->size == built.size && entry->date == built.date &&
                 entry->isDir == built.isDir,
             "a well-formed line read otherwise than built");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = transfer::SplitListingLines(text);
  std::size_t pos = 0;
  for (const std::string_view line : lines) {
    FUZZ_CHECK(line.data() == text.data() + pos, "a line that does not start where the last one ended");
    for (const char c : line) FUZZ_CHECK(!IsLineEnd(c), "a line end inside a line");
    pos += line.size();
    FUZZ_CHECK(pos == text.size() || IsLineEnd(text[pos]), "a line cut before its end");
    if (pos < text.size()) pos += text.substr(pos).starts_with("\r\n") ? 2 : 1;
    CheckEntry(line);
  }
  FUZZ_CHECK(pos == text.size(), "text left over behind the last line");
  CheckEntry(text);
  FuzzedDataProvider in(data, size);
  CheckBuiltLine(in);
  return 0;
}
