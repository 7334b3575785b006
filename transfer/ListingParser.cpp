#include "transfer/ListingParser.h"

#include <algorithm>
#include <array>

#include "transfer/ListingDate.h"
#include "transfer/ListingTime.h"

namespace transfer {

namespace {

// Enough fields for the longest Unix-like layout up to the start of the name:
// type, three more, a device's two numbers, a date of four fields.
constexpr std::size_t kMaxFields = 12;
using Fields = std::array<ListingField, kMaxFields>;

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

std::string Joined(const ListingField* fields, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) joined += ' ';
    joined += fields[i].text;
  }
  return joined;
}

std::int64_t TimeOf(const ListedDate& date, std::int64_t now) {
  const int year = date.year ? date.year : YearOfUndated(date.month, date.day, date.hour, date.minute, now);
  return CivilSeconds(year, date.month, date.day, date.hour, date.minute, date.second);
}

// The name from the field where it starts; a link's ends before " -> ".
std::string NameFrom(std::string_view line, const ListingField& first, EntryKind kind) {
  std::string_view name = line.substr(first.begin);
  if (kind == EntryKind::Link) name = name.substr(0, name.find(" -> "));
  return std::string(name);
}

// --- Unix-like lines ---

// "drwxr-xr-x", "-rw-r--r--+", "crw-rw-rw-": a type and nine permission
// characters, maybe followed by a mark for extended attributes.
bool IsTypeAndPermissions(std::string_view text) {
  constexpr std::string_view kTypes = "-bcdlpsDL", kPermissions = "-rwxsStTlL", kMarks = "+@.";
  if (text.size() < 10 || text.size() > 11 || kTypes.find(text[0]) == std::string_view::npos) return false;
  for (std::size_t i = 1; i < 10; ++i)
    if (kPermissions.find(text[i]) == std::string_view::npos) return false;
  return text.size() == 10 || kMarks.find(text[10]) != std::string_view::npos;
}

// "33.5k", "1.2M", "12K", "3G", maybe with a "B".
bool IsSizeWithUnit(std::string_view text) {
  if (!text.empty() && (text.back() == 'B' || text.back() == 'b')) text.remove_suffix(1);
  if (text.size() < 2 || std::string_view("kKmMgGtT").find(text.back()) == std::string_view::npos) return false;
  text.remove_suffix(1);
  const std::size_t point = text.find('.');
  return IsDigits(text.substr(0, point)) && (point == std::string_view::npos || IsDigits(text.substr(point + 1)));
}

bool IsSize(std::string_view text) { return IsDigits(text) || IsSizeWithUnit(text); }

// "4," before "1": the major and minor numbers of a device file.
bool IsDeviceNumbers(std::string_view major, std::string_view minor) {
  return major.size() > 1 && major.back() == ',' && IsDigits(major.substr(0, major.size() - 1)) && IsDigits(minor);
}

struct UnixSize {
  std::string text;
  std::size_t fieldsBefore = 0;  // between the type and the size
};

// The size that ends just before field k, where a date would start.
std::optional<UnixSize> SizeBefore(std::string_view line, const Fields& f, std::size_t k, bool device) {
  if (device && k >= 3 && IsDeviceNumbers(f[k - 2].text, f[k - 1].text))
    return UnixSize{std::string(line.substr(f[k - 2].begin, f[k - 1].begin + f[k - 1].text.size() - f[k - 2].begin)),
                    k - 3};
  const std::string_view text = f[k - 1].text;
  if (IsSize(text)) return UnixSize{std::string(text), k - 2};
  // A long group name and the size run together ("staff1234567"), after the
  // link count and the owner.
  const std::size_t digits = text.size() - std::min(text.find_last_not_of("0123456789") + 1, text.size());
  if (k == 4 && digits > 0 && digits < text.size() && IsDigits(f[1].text))
    return UnixSize{std::string(text.substr(text.size() - digits)), 2};
  return std::nullopt;
}

// Whether the text where a name would start begins like a date that this
// parser does not know ("Eki 14", "14 Eki", "12:30:15", "14-Eki"): such a
// line is no entry.
bool StartsLikeADate(const ListingField* f, std::size_t count) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isWord = [](std::string_view text) {
    return text.size() <= 12 && text.find_first_of("0123456789") == std::string_view::npos;
  };
  for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i)
    if (f[i].text.find(':') != std::string_view::npos) return true;
  const std::string_view first = f[0].text;
  if (count > 1 && isWord(first) && isDigit(f[1].text[0])) return true;  // a month name, a day
  const std::size_t digits = std::min(first.find_first_not_of("0123456789"), first.size());
  if (digits == 0 || digits > 4) return false;
  if (count > 1 && digits <= 2 && first.size() - digits <= 1 && isWord(f[1].text)) return true;  // a day, a month
  // Digits, a separator and a digit ("3/14", "2024.03"), or digits and a character beyond ASCII ("3月").
  if (digits == first.size()) return false;
  if (static_cast<unsigned char>(first[digits]) >= 0x80) return true;
  return std::string_view("-/.").find(first[digits]) != std::string_view::npos && digits + 1 < first.size() &&
         isDigit(first[digits + 1]);
}

std::optional<ListingEntry> ParseUnix(std::string_view line, const Fields& f, std::size_t count, std::int64_t now) {
  if (!IsTypeAndPermissions(f[0].text)) return std::nullopt;
  const char type = LowerAscii(f[0].text[0]);
  const EntryKind kind = type == 'd' ? EntryKind::Folder : type == 'l' ? EntryKind::Link : EntryKind::File;
  const bool device = type == 'b' || type == 'c';
  ListingEntry entry;
  entry.kind = kind;
  // The date starts where the fields before it are a size and up to three
  // others, the classic three (link count, owner, group) tried first, so that
  // an owner or group that looks like a date is not taken for one.
  for (const std::size_t k : {5, 6, 4, 3, 2}) {
    if (k + 2 > count) continue;
    auto size = SizeBefore(line, f, k, device);
    if (!size || size->fieldsBefore > 3) continue;
    const auto date = ReadUnixDate(&f[k], count - k);
    if (!date || k + date->fields >= count) continue;
    entry.size = std::move(size->text);
    entry.date = Joined(&f[k], date->fields);
    entry.time = TimeOf(*date, now);
    entry.name = NameFrom(line, f[k + date->fields], kind);
    return entry;
  }
  // No date: link count, owner, maybe group, size, name.
  if (count < 5 || !IsDigits(f[1].text)) return std::nullopt;
  const std::size_t sizeAt = IsSize(f[4].text) && count > 5 ? 4 : IsSize(f[3].text) ? 3 : 0;
  if (sizeAt == 0 || StartsLikeADate(&f[sizeAt + 1], count - sizeAt - 1)) return std::nullopt;
  entry.size = f[sizeAt].text;
  entry.name = NameFrom(line, f[sizeAt + 1], kind);
  return entry;
}

// --- DOS and IIS lines ---

// "1234", or with thousands separators ("1,234,567", "1.234", "1'234"):
// the digits alone, or empty.
std::string DosSize(std::string_view text) {
  if (IsDigits(text)) return std::string(text);
  const std::size_t first = std::min(text.find_first_not_of("0123456789"), text.size());
  if (first == 0 || first > 3 || first == text.size()) return {};
  const char separator = text[first];
  if (separator != ',' && separator != '.' && separator != '\'') return {};
  std::string digits(text.substr(0, first));
  for (std::size_t pos = first; pos < text.size(); pos += 4) {
    if (text[pos] != separator || pos + 4 > text.size() || !IsDigits(text.substr(pos + 1, 3))) return {};
    digits += text.substr(pos + 1, 3);
  }
  return digits;
}

std::optional<ListingEntry> ParseDos(std::string_view line, const Fields& f, std::size_t count, std::int64_t now) {
  const auto date = ReadDosDate(f.data(), count);
  if (!date || date->fields + 2 > count) return std::nullopt;
  const ListingField& sizeOrDir = f[date->fields];
  ListingEntry entry;
  if (EqualsIgnoringCase(sizeOrDir.text, "<DIR>")) {
    entry.kind = EntryKind::Folder;
  } else {
    entry.size = DosSize(sizeOrDir.text);
    if (entry.size.empty()) return std::nullopt;
  }
  entry.date = Joined(f.data(), date->fields);
  entry.time = TimeOf(*date, now);
  entry.name = NameFrom(line, f[date->fields + 1], entry.kind);
  return entry;
}

}  // namespace

std::optional<ListingEntry> ParseListingLine(std::string_view line, std::int64_t now) {
  // Both families start their first field at the line's first character.
  if (line.empty() || line[0] == ' ') return std::nullopt;
  Fields fields;
  const std::size_t count = SplitFields(line, fields);
  if (line[0] >= '0' && line[0] <= '9') return ParseDos(line, fields, count, now);
  return ParseUnix(line, fields, count, now);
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
