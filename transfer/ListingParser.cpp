#include "transfer/ListingParser.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace transfer {

namespace {

struct Field {
  std::size_t begin = 0;
  std::string_view text;
};

// Enough fields for the longest Unix layout (device numbers and group) up to
// the start of the name.
constexpr std::size_t kMaxFields = 10;
using Fields = std::array<Field, kMaxFields>;

// The blank-separated fields at the start of the line; returns their number.
std::size_t SplitFields(std::string_view line, Fields& fields) {
  std::size_t count = 0, pos = 0;
  while (count < kMaxFields) {
    pos = line.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    fields[count++] = {pos, line.substr(pos, end - pos)};
    pos = end;
  }
  return count;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of one or two digits within [low, high], or -1.
int SmallNumber(std::string_view text, int low, int high) {
  if (text.size() < 1 || text.size() > 2 || !IsDigits(text)) return -1;
  const int value = text.size() == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  return value >= low && value <= high ? value : -1;
}

// The fields' texts joined by single blanks.
std::string Joined(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (const auto text : texts) {
    if (!joined.empty()) joined += ' ';
    joined += text;
  }
  return joined;
}

// ASCII only, whatever the locale: the words compared are ASCII.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "H:MM" or "HH:MM" with the hour up to maxHour.
bool IsClock(std::string_view text, int minHour, int maxHour) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && SmallNumber(text.substr(0, colon), minHour, maxHour) >= 0 &&
         text.size() - colon == 3 && SmallNumber(text.substr(colon + 1), 0, 59) >= 0;
}

// --- Unix layout ---

// "drwxr-xr-x", "-rw-r--r--+", "crw-rw-rw-": a type and nine permission
// characters, maybe followed by a mark for extended attributes.
bool IsTypeAndPermissions(std::string_view text) {
  constexpr std::string_view kTypes = "-bcdlpsDL", kPermissions = "-rwxsStTlL", kMarks = "+@.";
  if (text.size() < 10 || text.size() > 11 || kTypes.find(text[0]) == std::string_view::npos) return false;
  for (std::size_t i = 1; i < 10; ++i)
    if (kPermissions.find(text[i]) == std::string_view::npos) return false;
  return text.size() == 10 || kMarks.find(text[10]) != std::string_view::npos;
}

bool IsMonth(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const auto month : kMonths)
    if (EqualsIgnoringCase(text, month)) return true;
  return false;
}

bool IsTimeOrYear(std::string_view text) { return IsClock(text, 0, 23) || (text.size() == 4 && IsDigits(text)); }

// "4," before "1": the major and minor numbers of a device file.
bool IsDeviceNumbers(const Field& major, const Field& minor) {
  return major.text.size() > 1 && major.text.back() == ',' &&
         IsDigits(major.text.substr(0, major.text.size() - 1)) && IsDigits(minor.text);
}

// Cuts " -> target" from a link's name: the first " ->" after the name's
// first character.
void DropLinkTarget(std::string& name) {
  if (name.size() <= 4) return;
  const std::size_t arrow = name.find(" ->", 1);
  if (arrow != std::string::npos) name.resize(arrow);
}

std::optional<ListingEntry> ParseUnix(std::string_view line, const Fields& f, std::size_t count) {
  if (!IsTypeAndPermissions(f[0].text)) return std::nullopt;
  const bool device = f[0].text[0] == 'b' || f[0].text[0] == 'c';
  // The month stands after link count, owner, [group,] size or device numbers.
  for (std::size_t m = 4; m <= 6 && m + 3 < count; ++m) {
    if (!IsMonth(f[m].text) || SmallNumber(f[m + 1].text, 1, 31) < 0 || !IsTimeOrYear(f[m + 2].text)) continue;
    std::string size;
    if (device && IsDeviceNumbers(f[m - 2], f[m - 1]))
      size = line.substr(f[m - 2].begin, f[m - 1].begin + f[m - 1].text.size() - f[m - 2].begin);
    else if (m == 5 || (m == 4 && IsDigits(f[3].text)))
      size = f[m - 1].text;
    else  // an extra field that is no device number: an unknown layout
      return std::nullopt;

    ListingEntry entry;
    entry.size = std::move(size);
    entry.date = Joined({f[m].text, f[m + 1].text, f[m + 2].text});
    entry.name = line.substr(f[m + 3].begin);
    const char type = Lower(line[0]);
    entry.isDir = type == 'd';
    if (type == 'l' && entry.name.find('.') == std::string::npos) {
      entry.isDir = true;
      DropLinkTarget(entry.name);
    }
    return entry;
  }
  return std::nullopt;
}

// --- DOS layout ---

// "03-14-99" or "03-14-1999".
bool IsDosDate(std::string_view text) {
  return (text.size() == 8 || text.size() == 10) && text[2] == '-' && text[5] == '-' &&
         SmallNumber(text.substr(0, 2), 1, 12) >= 0 && SmallNumber(text.substr(3, 2), 1, 31) >= 0 &&
         IsDigits(text.substr(6));
}

// "12:30PM" or "12:30".
bool IsDosTime(std::string_view text) {
  if (text.size() > 2) {
    const std::string_view suffix = text.substr(text.size() - 2);
    if (EqualsIgnoringCase(suffix, "AM") || EqualsIgnoringCase(suffix, "PM"))
      return IsClock(text.substr(0, text.size() - 2), 1, 12);
  }
  return IsClock(text, 0, 23);
}

std::optional<ListingEntry> ParseDos(std::string_view line, const Fields& f, std::size_t count) {
  if (count < 4 || !IsDosDate(f[0].text) || !IsDosTime(f[1].text)) return std::nullopt;
  ListingEntry entry;
  entry.isDir = f[2].text == "<DIR>";
  if (!entry.isDir) {
    if (!IsDigits(f[2].text)) return std::nullopt;
    entry.size = f[2].text;
  }
  entry.date = Joined({f[0].text, f[1].text});
  entry.name = line.substr(f[3].begin);
  return entry;
}

}  // namespace

std::optional<ListingEntry> ParseListingLine(std::string_view line) {
  // Both layouts start their first field at the line's first character.
  if (line.empty() || line[0] == ' ') return std::nullopt;
  Fields fields;
  const std::size_t count = SplitFields(line, fields);
  if (auto entry = ParseUnix(line, fields, count)) return entry;
  return ParseDos(line, fields, count);
}

std::vector<std::string_view> SplitListingLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  return lines;
}

}  // namespace transfer
