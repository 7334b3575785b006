// The listing readers on anything a server might send: the text is split into
// lines, and each line (and the whole text as one line) is read as a LIST line
// and as an MLSD line. The same bytes also build a well-formed line of a LIST
// family (Unix-like with an English, other-language, numeric or CJK date; DOS)
// or an MLSD line, which must be read back as built.

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "transfer/ListingParser.h"
#include "transfer/MlsdParser.h"

namespace {

using transfer::EntryKind;
using transfer::ListingEntry;

// The moment the listings are read at: 2026-06-13 12:00:00 UTC (the run is in UTC).
constexpr std::int64_t kNow = 1781352000;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Where the name stands in the line: at its end, or, for a link, before the
// " -> " of its target.
bool NameTakenFromLine(std::string_view line, const ListingEntry& entry) {
  if (line.ends_with(entry.name)) return true;
  if (entry.kind != EntryKind::Link) return false;
  const std::string withArrow = entry.name + " -> ";
  for (std::size_t at = line.find(withArrow); at != std::string_view::npos; at = line.find(withArrow, at + 1))
    if (at > 0 && line[at - 1] == ' ') return true;
  return false;
}

// The date's words, each a field of the line.
bool WordsOfLine(std::string_view line, std::string_view words) {
  while (!words.empty()) {
    const std::size_t blank = std::min(words.find(' '), words.size());
    if (blank == 0 || !Contains(line, words.substr(0, blank))) return false;
    words.remove_prefix(std::min(blank + 1, words.size()));
  }
  return true;
}

// Seconds from 1970 of a date and time, by the C library.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900, parts.tm_mon = month - 1, parts.tm_mday = day;
  parts.tm_hour = hour, parts.tm_min = minute, parts.tm_sec = second;
  return timegm(&parts);
}

void CheckListEntry(std::string_view line) {
  const auto entry = transfer::ParseListingLine(line, kNow);
  if (!entry) return;
  FUZZ_CHECK(!line.empty() && line[0] != ' ', "an entry from an empty line or one that starts with a blank");
  FUZZ_CHECK(!entry->name.empty() && entry->name[0] != ' ', "an empty name, or one with a leading blank");
  FUZZ_CHECK(entry->name.size() < line.size(), "a name as long as its line");
  FUZZ_CHECK(NameTakenFromLine(line, *entry), "a name that is not the end of its line");
  FUZZ_CHECK(entry->date.empty() == !entry->time, "a date without a time to sort by, or the other way round");
  FUZZ_CHECK(WordsOfLine(line, entry->date), "a date made of something else than fields of its line");
  if (entry->time)
    FUZZ_CHECK(*entry->time >= Utc(0, 1, 1, 0, 0) && *entry->time < Utc(10000, 1, 1, 0, 0), "a time beyond any year");
  const bool digitsOnly = !entry->size.empty() && std::all_of(entry->size.begin(), entry->size.end(), IsDigit);
  if (IsDigit(line[0])) {  // DOS lines start with their date, Unix-like lines with a type letter
    FUZZ_CHECK((entry->kind == EntryKind::Folder) == entry->size.empty(), "a DOS folder with a size, or a file without one");
    FUZZ_CHECK(entry->size.empty() || digitsOnly, "a DOS size that is no number");
    FUZZ_CHECK(entry->kind != EntryKind::Link, "a DOS link");
  } else {
    FUZZ_CHECK(!entry->size.empty() && Contains(line, entry->size), "a Unix size that is not in its line");
    const char type = line[0] | 0x20;
    FUZZ_CHECK((entry->kind == EntryKind::Folder) == (type == 'd'), "a folder's line read otherwise, or the other way round");
    FUZZ_CHECK((entry->kind == EntryKind::Link) == (type == 'l'), "a link's line read otherwise, or the other way round");
  }
}

void CheckMlsdEntry(std::string_view line) {
  const auto entry = transfer::ParseMlsdLine(line, kNow);
  if (!entry) return;
  const std::size_t end = line.find("; ");
  FUZZ_CHECK(end != std::string_view::npos && entry->name == line.substr(end + 2), "an MLSD name that is not all after the facts");
  const std::string_view facts = line.substr(0, end + 1);
  FUZZ_CHECK(entry->size.empty() || (Contains(facts, entry->size) && std::all_of(entry->size.begin(), entry->size.end(), IsDigit)),
             "an MLSD size that is no number of the facts");
  FUZZ_CHECK(entry->date.empty() == !entry->time, "an MLSD date without a time to sort by, or the other way round");
  const std::string& d = entry->date;
  FUZZ_CHECK(d.empty() || (d.size() >= 12 && d[3] == ' ' && (d[4] == ' ' || IsDigit(d[4])) && IsDigit(d[5]) && d[6] == ' '),
             "an MLSD date not shown as \"Mon DD HH:MM\" or \"Mon DD  YYYY\"");
}

// A built line and what it was read as, for the log of a failed property.
void ShowDifference(std::string_view line, const ListingEntry& built, const std::optional<ListingEntry>& read) {
  const auto show = [](const char* what, const ListingEntry& e) {
    std::fprintf(stderr, "%s: kind %d, name [%s], size [%s], date [%s], time %lld\n", what, static_cast<int>(e.kind),
                 e.name.c_str(), e.size.c_str(), e.date.c_str(), static_cast<long long>(e.time.value_or(-1)));
  };
  std::fprintf(stderr, "line: [%.*s]\n", static_cast<int>(line.size()), line.data());
  show("built", built);
  if (read) show("read", *read);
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

// The rest of the input as a name: no line ends, and (LIST) no leading blanks.
std::string Name(FuzzedDataProvider& in, bool trimmed) {
  std::string name = in.ConsumeRemainingBytesAsString();
  std::erase_if(name, IsLineEnd);
  if (trimmed) name.erase(0, name.find_first_not_of(' '));
  return name.empty() ? "n" : name;
}

// The year of a date listed without one: the latest up to a day ahead of now.
int YearOfUndated(int month, int day, int hour, int minute) {
  const std::time_t limit = kNow + 86400;
  std::tm parts{};
  gmtime_r(&limit, &parts);
  const int year = parts.tm_year + 1900;
  return Utc(year, month, day, hour, minute) > limit ? year - 1 : year;
}

struct Date {
  std::string text;    // as the line writes it
  std::int64_t time;   // as it must be read
  bool timeMayFollow = false;  // a date with its year, where a time of day and its zone may follow
};

// The date of a Unix-like line in one of its families.
Date UnixDate(FuzzedDataProvider& in) {
  static const char* const english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Other languages' names of the same months, and the CJK month character.
  static const char* const other[] = {"janv.", "Febr.", "mars", "abr", "mag", "juni", "juil.", "août", "set", "okt.", "lis", "дек"};
  static const char* const marks[] = {"月", "\xd4\xc2", "\xa4\xeb", "\xb7\xee", "\x8c\x8e", "월"};
  const int month = in.ConsumeIntegralInRange(1, 12), day = in.ConsumeIntegralInRange(1, 28);
  const int hour = in.ConsumeIntegralInRange(0, 23), minute = in.ConsumeIntegralInRange(0, 59);
  const int year = in.ConsumeIntegralInRange(1970, 2099);
  const bool withYear = in.ConsumeBool();
  const std::string when = withYear ? std::to_string(year) : std::to_string(hour) + ":" + TwoDigits(minute);
  const std::int64_t time = withYear ? Utc(year, month, day, 0, 0)
                                     : Utc(YearOfUndated(month, day, hour, minute), month, day, hour, minute);
  const std::string d = std::to_string(day);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return {std::string(english[month - 1]) + " " + d + " " + when, time};
    case 1: return {d + (in.ConsumeBool() ? ". " : " ") + other[month - 1] + " " + when, time};
    case 2: return {std::to_string(month) + in.PickValueInArray(marks) + " " + d + " " + when, time};
    default: {
      const std::string iso = std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
      return in.ConsumeBool() ? Date{iso, Utc(year, month, day, 0, 0), true}
                              : Date{iso + " " + TwoDigits(hour) + ":" + TwoDigits(minute), Utc(year, month, day, hour, minute), true};
    }
  }
}

void CheckBuiltListLine(FuzzedDataProvider& in) {
  ListingEntry built;
  std::string line;
  bool timeMayFollow = false;
  const std::string blanks(in.ConsumeIntegralInRange(1, 3), ' ');
  if (in.ConsumeBool()) {
    built.kind = in.PickValueInArray({EntryKind::File, EntryKind::Folder, EntryKind::Link});
    built.size = Digits(in, 12);
    const Date date = UnixDate(in);
    built.date = date.text, built.time = date.time, timeMayFollow = date.timeMayFollow;
    line = (built.kind == EntryKind::Folder ? "drwxr-xr-x" : built.kind == EntryKind::Link ? "lrwxrwxrwx" : "-rw-r--r--");
    line += blanks + Digits(in, 3) + " " + Word(in);
    if (in.ConsumeBool()) line += " " + Word(in);  // the group column is optional
    line += blanks + built.size + " " + built.date + blanks;
  } else {
    const int month = in.ConsumeIntegralInRange(1, 12), day = in.ConsumeIntegralInRange(13, 28);
    const int year = in.ConsumeIntegralInRange(1980, 2079), hour = in.ConsumeIntegralInRange(1, 12);
    const int minute = in.ConsumeIntegralInRange(0, 59);
    const bool pm = in.ConsumeBool(), shortYear = in.ConsumeBool();
    const std::string y = shortYear ? TwoDigits(year % 100) : std::to_string(year);
    std::string date;
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0: date = TwoDigits(month) + "-" + TwoDigits(day) + "-" + y; break;
      case 1: date = TwoDigits(day) + "." + TwoDigits(month) + "." + y; break;  // a day above 12 comes first
      default: date = std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day); break;
    }
    const int fullYear = date.size() == 10 || !shortYear ? year : (year % 100 < 70 ? 2000 : 1900) + year % 100;
    const std::string clock = TwoDigits(hour) + ":" + TwoDigits(minute) + (pm ? "PM" : "AM");
    built.date = date + " " + clock;
    built.time = Utc(fullYear, month, day, hour % 12 + (pm ? 12 : 0), minute);
    built.kind = in.ConsumeBool() ? EntryKind::Folder : EntryKind::File;
    std::string shownSize = "<DIR>";
    if (built.kind == EntryKind::File) {
      built.size = std::to_string(in.ConsumeIntegralInRange<std::uint64_t>(0, 999999999999));
      shownSize = built.size;
      if (in.ConsumeBool())  // with thousands separators
        for (int at = static_cast<int>(shownSize.size()) - 3; at > 0; at -= 3) shownSize.insert(at, ",");
    }
    line = date + blanks + clock + blanks + shownSize + blanks;
  }
  built.name = Name(in, true);
  if (built.kind == EntryKind::Link) line += built.name + " -> " + Word(in);
  else line += built.name;
  // A link's name that holds " -> ", or ends so that its arrow makes one, reads
  // as a shorter name; a name whose first word is a time of day or a zone may
  // be read as part of a date with a year before it.
  if (built.kind == EntryKind::Link && (built.name + " -> ").find(" -> ") != built.name.size()) return;
  const std::string_view first = std::string_view(built.name).substr(0, built.name.find(' '));
  if (timeMayFollow && (Contains(first, ":") || first.starts_with('+') || first.starts_with('-'))) return;
  const auto entry = transfer::ParseListingLine(line, kNow);
  const bool same = entry && entry->name == built.name && entry->size == built.size && entry->date == built.date &&
                    entry->kind == built.kind && entry->time == built.time;
  if (!same) ShowDifference(line, built, entry);
  FUZZ_CHECK(entry, "a well-formed LIST line read as no entry");
  FUZZ_CHECK(same, "a well-formed LIST line read otherwise than built");
}

void CheckBuiltMlsdLine(FuzzedDataProvider& in) {
  static const std::pair<const char*, EntryKind> types[] = {{"file", EntryKind::File},
                                                             {"dir", EntryKind::Folder},
                                                             {"OS.unix=symlink", EntryKind::Link},
                                                             {"OS.unix=slink:", EntryKind::Link},
                                                             {"OS.unix=slink:/a target", EntryKind::Link}};
  const auto [type, kind] = in.PickValueInArray(types);
  const std::string size = Digits(in, 15);
  const int year = in.ConsumeIntegralInRange(1970, 2099), month = in.ConsumeIntegralInRange(1, 12);
  const int day = in.ConsumeIntegralInRange(1, 28), hour = in.ConsumeIntegralInRange(0, 23);
  const int minute = in.ConsumeIntegralInRange(0, 59), second = in.ConsumeIntegralInRange(0, 59);
  const std::string modify = std::to_string(year) + TwoDigits(month) + TwoDigits(day) + TwoDigits(hour) +
                             TwoDigits(minute) + TwoDigits(second);
  std::string facts[] = {std::string("type=") + type, "size=" + size, "modify=" + modify, "UNIX.mode=0644",
                         "unique=" + Word(in)};
  std::erase_if(facts[4], [](char c) { return c == ';'; });
  for (std::size_t i = 0; i < std::size(facts); ++i) std::swap(facts[i], facts[in.ConsumeIntegralInRange<std::size_t>(i, std::size(facts) - 1)]);
  std::string line;
  for (const std::string& fact : facts) line += fact + ";";
  const std::string name = Name(in, false);
  line += " " + name;
  const auto entry = transfer::ParseMlsdLine(line, kNow);
  ListingEntry built{name, size, "", kind, Utc(year, month, day, hour, minute, second)};
  const bool same = entry && entry->name == name && entry->size == size && entry->kind == kind && entry->time == built.time;
  if (!same) ShowDifference(line, built, entry);
  FUZZ_CHECK(entry, "a well-formed MLSD line read as no entry");
  FUZZ_CHECK(same, "a well-formed MLSD line read otherwise than built");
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
    CheckListEntry(line);
    CheckMlsdEntry(line);
  }
  FUZZ_CHECK(pos == text.size(), "text left over behind the last line");
  CheckListEntry(text);
  CheckMlsdEntry(text);
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool())
    CheckBuiltListLine(in);
  else
    CheckBuiltMlsdLine(in);
  return 0;
}
