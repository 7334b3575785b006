#include "transfer/ListingDate.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace transfer {

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// A year of four digits (not 0000, which means none), or of two (70 to 99
// the 1900s, else the 2000s); -1 for none.
int Year(std::string_view text) {
  if (text.size() == 4) return Number(text, 4) > 0 ? Number(text, 4) : -1;
  const int year = text.size() == 2 ? Number(text, 2) : -1;
  return year < 0 ? -1 : year + (year < 70 ? 2000 : 1900);
}

// "H:MM" or "HH:MM", with ":SS" and then ".fraction" where allowed.
bool ReadClock(std::string_view text, bool seconds, ListedDate& date) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() < colon + 3) return false;
  const int hour = Number(text.substr(0, colon), 2), minute = Number(text.substr(colon + 1, 2), 2);
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59)) return false;
  std::string_view rest = text.substr(colon + 3);
  int second = 0;
  if (!rest.empty()) {
    if (!seconds || rest.size() < 3 || rest[0] != ':') return false;
    second = Number(rest.substr(1, 2), 2);
    if (!InRange(second, 0, 60)) return false;
    rest.remove_prefix(3);
    if (!rest.empty() && (rest[0] != '.' || !IsDigits(rest.substr(1)))) return false;
  }
  date.hour = hour, date.minute = minute, date.second = second, date.hasTime = true;
  return true;
}

// --- Month names ---

struct MonthName {
  std::string_view name;  // lower case where ASCII
  int month;
};

// English, German, French, Spanish, Italian, Dutch, Portuguese, the
// Scandinavian languages, Polish and Russian: abbreviations and full names,
// the accented ones also without their accents and in Latin-1's bytes.
constexpr MonthName kMonthNames[] = {
    {"jan", 1}, {"january", 1}, {"januar", 1}, {"janv", 1}, {"janvier", 1}, {"jän", 1}, {"jänner", 1},
    {"j\xe4n", 1}, {"ene", 1}, {"enero", 1}, {"gen", 1}, {"gennaio", 1}, {"januari", 1}, {"janeiro", 1},
    {"sty", 1}, {"янв", 1}, {"Янв", 1},
    {"feb", 2}, {"febr", 2}, {"february", 2}, {"februar", 2}, {"févr", 2}, {"fév", 2}, {"février", 2}, {"fevr", 2},
    {"fev", 2}, {"fevrier", 2}, {"f\xe9v", 2}, {"f\xe9vr", 2}, {"f\xe9vrier", 2}, {"febrero", 2},
    {"febbraio", 2}, {"februari", 2}, {"fevereiro", 2}, {"lut", 2}, {"фев", 2}, {"Фев", 2},
    {"mar", 3}, {"march", 3}, {"mär", 3}, {"märz", 3}, {"m\xe4r", 3}, {"m\xe4rz", 3}, {"mrz", 3}, {"mars", 3},
    {"marzo", 3}, {"maart", 3}, {"mrt", 3}, {"março", 3}, {"mar\xe7o", 3}, {"marco", 3}, {"marts", 3},
    {"мар", 3}, {"Мар", 3},
    {"apr", 4}, {"april", 4}, {"avr", 4}, {"avril", 4}, {"abr", 4}, {"abril", 4}, {"aprile", 4}, {"kwi", 4},
    {"апр", 4}, {"Апр", 4},
    {"may", 5}, {"mai", 5}, {"mayo", 5}, {"mag", 5}, {"maggio", 5}, {"mei", 5}, {"maio", 5}, {"maj", 5},
    {"май", 5}, {"мая", 5}, {"Май", 5},
    {"jun", 6}, {"june", 6}, {"juni", 6}, {"juin", 6}, {"junio", 6}, {"giu", 6}, {"giugno", 6}, {"junho", 6},
    {"cze", 6}, {"июн", 6}, {"Июн", 6},
    {"jul", 7}, {"july", 7}, {"juli", 7}, {"juil", 7}, {"juillet", 7}, {"julio", 7}, {"lug", 7}, {"luglio", 7},
    {"julho", 7}, {"lip", 7}, {"июл", 7}, {"Июл", 7},
    {"aug", 8}, {"august", 8}, {"août", 8}, {"ao\xfbt", 8}, {"aout", 8}, {"ago", 8}, {"agosto", 8},
    {"augustus", 8}, {"augusti", 8}, {"sie", 8}, {"авг", 8}, {"Авг", 8},
    {"sep", 9}, {"sept", 9}, {"september", 9}, {"septembre", 9}, {"septiembre", 9}, {"setiembre", 9},
    {"set", 9}, {"settembre", 9}, {"setembro", 9}, {"wrz", 9}, {"сен", 9}, {"Сен", 9},
    {"oct", 10}, {"october", 10}, {"okt", 10}, {"oktober", 10}, {"octobre", 10}, {"octubre", 10}, {"ott", 10},
    {"ottobre", 10}, {"out", 10}, {"outubro", 10}, {"paź", 10}, {"окт", 10}, {"Окт", 10},
    {"nov", 11}, {"november", 11}, {"novembre", 11}, {"noviembre", 11}, {"novembro", 11}, {"lis", 11},
    {"ноя", 11}, {"Ноя", 11},
    {"dec", 12}, {"december", 12}, {"dez", 12}, {"dezember", 12}, {"déc", 12}, {"décembre", 12},
    {"d\xe9" "c", 12}, {"d\xe9" "cembre", 12}, {"decembre", 12}, {"dic", 12}, {"diciembre", 12}, {"dicembre", 12},
    {"dezembro", 12}, {"des", 12}, {"desember", 12}, {"gru", 12}, {"дек", 12}, {"Дек", 12},
};

constexpr std::size_t kLongestMonthName = 12;

// The month a word names (a final "." allowed, as in "janv." or "Okt."), or 0.
int MonthOfName(std::string_view word) {
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  if (word.size() < 3 || word.size() > kLongestMonthName || (word[0] >= '0' && word[0] <= '9')) return 0;
  static const std::vector<MonthName> sorted = [] {
    std::vector<MonthName> names(std::begin(kMonthNames), std::end(kMonthNames));
    std::sort(names.begin(), names.end(), [](const MonthName& a, const MonthName& b) { return a.name < b.name; });
    return names;
  }();
  char lower[kLongestMonthName];
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = LowerAscii(word[i]);
  const std::string_view key(lower, word.size());
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                      [](const MonthName& a, std::string_view b) { return a.name < b; });
  return found != sorted.end() && found->name == key ? found->month : 0;
}

// --- Chinese, Japanese and Korean dates: numbers followed by the characters for year, month, day ---

enum class Mark { None, Year, Month, Day };

// 年 月 日 and Korean 년 월 일: UTF-8, then GBK, Big5, EUC-JP, Shift_JIS and EUC-KR.
constexpr std::pair<std::string_view, Mark> kMarks[] = {
    {"年", Mark::Year},     {"년", Mark::Year},     {"\xc4\xea", Mark::Year},  {"\xa6\x7e", Mark::Year},
    {"\xc7\xaf", Mark::Year}, {"\x94\x4e", Mark::Year}, {"\xd2\xb4", Mark::Year}, {"\xb3\xe2", Mark::Year},
    {"月", Mark::Month},    {"월", Mark::Month},    {"\xd4\xc2", Mark::Month}, {"\xa4\xeb", Mark::Month},
    {"\xb7\xee", Mark::Month}, {"\x8c\x8e", Mark::Month}, {"\xea\xc5", Mark::Month}, {"\xbf\xf9", Mark::Month},
    {"日", Mark::Day},      {"일", Mark::Day},      {"\xc8\xd5", Mark::Day},   {"\xa4\xe9", Mark::Day},
    {"\xc6\xfc", Mark::Day},  {"\x93\xfa", Mark::Day},  {"\xec\xed", Mark::Day},  {"\xc0\xcf", Mark::Day},
};

// The mark at the start of text, with its length; Mark::None for none.
std::pair<Mark, std::size_t> MarkAt(std::string_view text) {
  for (const auto& [bytes, mark] : kMarks)
    if (text.starts_with(bytes)) return {mark, bytes.size()};
  return {Mark::None, 0};
}

struct Part {
  int value = 0;
  std::size_t digits = 0;
  Mark mark = Mark::None;
};

// A field made of numbers each followed by a mark, the last maybe without one:
// "2024年3月14日", "3月", "14日", "14". At most three parts.
std::size_t ReadParts(std::string_view text, std::array<Part, 3>& parts) {
  std::size_t count = 0;
  while (!text.empty()) {
    if (count == parts.size()) return 0;
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0 || digits > 4) return 0;
    Part& part = parts[count++];
    part.value = Number(text.substr(0, digits), 4);
    part.digits = digits;
    text.remove_prefix(digits);
    if (text.empty()) break;
    const auto [mark, length] = MarkAt(text);
    if (mark == Mark::None) return 0;
    part.mark = mark;
    text.remove_prefix(length);
  }
  return count;
}

// A day of the month, maybe followed by "." (German "14.") or a day character.
int DayOf(std::string_view text) {
  if (text.size() > 1 && text.back() == '.') text.remove_suffix(1);
  std::array<Part, 3> parts;
  if (ReadParts(text, parts) != 1 || parts[0].digits > 2 || (parts[0].mark != Mark::None && parts[0].mark != Mark::Day))
    return -1;
  return InRange(parts[0].value, 1, 31) ? parts[0].value : -1;
}

// After a day and month without a year: a time of day (no seconds, as ls
// writes it), a year, or a time with seconds and a year (BSD's ls -T).
std::size_t ReadTimeOrYear(const ListingField* f, std::size_t count, ListedDate& date) {
  if (count == 0) return 0;
  if (ReadClock(f[0].text, false, date)) return 1;
  std::array<Part, 3> parts;
  if (ReadParts(f[0].text, parts) == 1 && parts[0].digits == 4 && parts[0].value > 0 &&
      (parts[0].mark == Mark::None || parts[0].mark == Mark::Year)) {
    date.year = parts[0].value;
    return 1;
  }
  if (count > 1 && Year(f[1].text) > 0 && f[1].text.size() == 4 && ReadClock(f[0].text, true, date)) {
    date.year = Year(f[1].text);
    return 2;
  }
  return 0;
}

// After a date with its year: maybe a time (with seconds and their fraction),
// maybe followed by its zone ("+0100").
std::size_t ReadOptionalTime(const ListingField* f, std::size_t count, ListedDate& date) {
  if (count == 0 || !ReadClock(f[0].text, true, date)) return 0;
  const std::string_view zone = count > 1 ? f[1].text : std::string_view();
  return zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && IsDigits(zone.substr(1)) ? 2 : 1;
}

// The date's year, if any, then a time or year where the date has no year.
std::optional<ListedDate> Completed(ListedDate date, const ListingField* f, std::size_t used, std::size_t count) {
  const std::size_t more = date.year ? ReadOptionalTime(f + used, count - used, date)
                                     : ReadTimeOrYear(f + used, count - used, date);
  if (!date.year && more == 0) return std::nullopt;
  date.fields = used + more;
  return date;
}

std::optional<ListedDate> ReadMarkedDate(const ListingField* f, std::size_t count) {
  ListedDate date;
  enum { kYearOrMonth, kMonth, kDay, kDone } stage = kYearOrMonth;
  std::size_t used = 0;
  for (; used < count && stage != kDone; ++used) {
    std::array<Part, 3> parts;
    const std::size_t n = ReadParts(f[used].text, parts);
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) {
      const Part& p = parts[i];
      if (p.mark == Mark::Year && stage == kYearOrMonth && p.digits == 4 && p.value > 0) {
        date.year = p.value, stage = kMonth;
      } else if (p.mark == Mark::Month && stage != kDay && InRange(p.value, 1, 12) && p.digits <= 2) {
        date.month = p.value, stage = kDay;
      } else if ((p.mark == Mark::Day || (p.mark == Mark::None && i + 1 == n)) && stage == kDay &&
                 InRange(p.value, 1, 31) && p.digits <= 2) {
        date.day = p.value, stage = kDone;
      } else {
        return std::nullopt;
      }
    }
  }
  if (stage != kDone) return std::nullopt;
  return Completed(date, f, used, count);
}

// "2024-03-14", "14.03.2024", "03/14/24", "03-14": year first, or day and
// month in either order (day first with ".", else month first, unless the
// numbers allow only the other), the year maybe missing.
bool ReadNumericDate(std::string_view text, ListedDate& date) {
  const std::size_t first = text.find_first_of("-/.");
  if (first == std::string_view::npos) return false;
  const char separator = text[first];
  std::string_view parts[3];
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    if (count == 3) return false;
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts[count++] = text.substr(start, end - start);
    if (end == text.size()) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!IsDigits(parts[i])) return false;
  if (count == 3 && parts[0].size() == 4) {
    date.year = Year(parts[0]), date.month = Number(parts[1], 2), date.day = Number(parts[2], 2);
    return date.year > 0 && InRange(date.month, 1, 12) && InRange(date.day, 1, 31);
  }
  if (count < 2 || parts[0].size() > 2 || parts[1].size() > 2) return false;
  date.year = count == 3 ? Year(parts[2]) : 0;
  if (date.year < 0) return false;
  int a = Number(parts[0], 2), b = Number(parts[1], 2);
  if (separator == '.') std::swap(a, b);  // day first: make it month first
  if (!InRange(a, 1, 12) || !InRange(b, 1, 31)) std::swap(a, b);
  date.month = a, date.day = b;
  return InRange(a, 1, 12) && InRange(b, 1, 31);
}

}  // namespace

int Number(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits || !IsDigits(text)) return -1;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::optional<ListedDate> ReadUnixDate(const ListingField* f, std::size_t count) {
  if (count < 2) return std::nullopt;
  ListedDate date;
  // "Mar 14", "14 mars", "14. Mär"
  if ((date.month = MonthOfName(f[0].text)) && (date.day = DayOf(f[1].text)) > 0) return Completed(date, f, 2, count);
  if ((date.day = DayOf(f[0].text)) > 0 && (date.month = MonthOfName(f[1].text))) return Completed(date, f, 2, count);
  date = {};
  // "3月 14", "2024年3月14日"
  if (MarkAt(f[0].text.substr(std::min(f[0].text.find_first_not_of("0123456789"), f[0].text.size()))).first !=
      Mark::None)
    return ReadMarkedDate(f, count);
  // "2024-03-14", "14.03.2024", "03-14"
  if (ReadNumericDate(f[0].text, date)) return Completed(date, f, 1, count);
  date = {};
  // "3 14": month and day as numbers of their own
  int a = Number(f[0].text, 2), b = Number(f[1].text, 2);
  if (!InRange(a, 1, 12)) std::swap(a, b);
  if (!InRange(a, 1, 12) || !InRange(b, 1, 31)) return std::nullopt;
  date.month = a, date.day = b;
  return Completed(date, f, 2, count);
}

std::optional<ListedDate> ReadDosDate(const ListingField* f, std::size_t count) {
  ListedDate date;
  if (count < 2 || !ReadNumericDate(f[0].text, date) || date.year == 0) return std::nullopt;
  std::string_view clock = f[1].text;
  std::size_t used = 2;
  // "12:30PM", or "12:30 PM"
  std::string_view half;
  if (clock.size() > 2) half = clock.substr(clock.size() - 2);
  const auto isHalf = [](std::string_view s) {
    return s.size() == 2 && (LowerAscii(s[0]) == 'a' || LowerAscii(s[0]) == 'p') && LowerAscii(s[1]) == 'm';
  };
  if (isHalf(half)) {
    clock.remove_suffix(2);
  } else if (count > 2 && isHalf(f[2].text)) {
    half = f[2].text, used = 3;
  } else {
    half = {};
  }
  if (!ReadClock(clock, true, date)) return std::nullopt;
  if (!half.empty()) {
    if (!InRange(date.hour, 1, 12)) return std::nullopt;
    date.hour = date.hour % 12 + (LowerAscii(half[0]) == 'p' ? 12 : 0);
  }
  date.fields = used;
  return date;
}

}  // namespace transfer
