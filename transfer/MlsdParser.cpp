/*
 * Reads one MLSD line into a ListingEntry. The facts before the first "; " are split at
 * semicolons, and type, size and modify are picked out. The rest of the line is the name.
 * ModifyTime checks modify against the calendar and turns it into UTC seconds with CivilSeconds,
 * and UnixListingDate then builds the shown date from that time and now. A line yields no entry
 * when it has no type fact, when a fact lacks "=", or when its type is cdir or pdir.
 */
#include "transfer/MlsdParser.h"

#include "transfer/ListingDate.h"
#include "transfer/ListingTime.h"

namespace transfer {

namespace {

// Prefix test ignoring case, so "OS.unix=slink:" matches whatever target follows it.
bool StartsIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

// "YYYYMMDDHHMMSS", maybe with ".sss": seconds since 1970, UTC.
std::optional<std::int64_t> ModifyTime(std::string_view value) {
  const std::size_t point = value.find('.');
  // Any fraction after the point must be digits; it is then cut off, so the time counts whole
  // seconds.
  if (point != std::string_view::npos && !IsDigits(value.substr(point + 1))) return std::nullopt;
  value = value.substr(0, point);
  if (value.size() != 14 || !IsDigits(value)) return std::nullopt;
  const int year = Number(value.substr(0, 4), 4), month = Number(value.substr(4, 2), 2),
            day = Number(value.substr(6, 2), 2), hour = Number(value.substr(8, 2), 2),
            minute = Number(value.substr(10, 2), 2), second = Number(value.substr(12, 2), 2);
  // A second of 60 is let through as a leap second: "20240314123060" gives the same count as
  // 12:31:00 that day.
  if (!IsCalendarDate(year, month, day) || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return CivilSeconds(year, month, day, hour, minute, second);
}

}  // namespace

std::optional<ListingEntry> ParseMlsdLine(std::string_view line, std::int64_t now) {
  // The facts, each ended by ";", end at the first "; " (a link's "slink:"
  // target may hold a blank).
  std::size_t end = line.find("; ");
  // Nothing after "; " means no name and so no entry: for "type=file; " end is 9, the size is 11,
  // and 9 + 2 >= 11.
  if (end == std::string_view::npos || end + 2 >= line.size()) return std::nullopt;
  // The facts keep their final ";", and the name starts at end + 1, just past the one blank.
  ++end;
  std::string_view facts = line.substr(0, end);
  ListingEntry entry;
  bool typed = false;
  while (!facts.empty()) {
    const std::size_t semicolon = std::min(facts.find(';'), facts.size());
    const std::string_view fact = facts.substr(0, semicolon);
    facts.remove_prefix(std::min(semicolon + 1, facts.size()));
    const std::size_t equals = fact.find('=');
    if (equals == std::string_view::npos) {
      // An empty piece, as between ";;", is skipped.
      if (fact.empty()) continue;
      return std::nullopt;  // no fact: no MLSD line
    }
    const std::string_view name = fact.substr(0, equals), value = fact.substr(equals + 1);
    if (EqualsIgnoringCase(name, "type")) {
      typed = true;
      // cdir or pdir rejects the line even when earlier facts were already read.
      if (EqualsIgnoringCase(value, "cdir") || EqualsIgnoringCase(value, "pdir")) return std::nullopt;
      if (EqualsIgnoringCase(value, "dir"))
        entry.kind = EntryKind::Folder;
      else if (EqualsIgnoringCase(value, "OS.unix=symlink") || StartsIgnoringCase(value, "OS.unix=slink"))
        entry.kind = EntryKind::Link;
    } else if (EqualsIgnoringCase(name, "size") && IsDigits(value)) {
      // A size that is not all digits is ignored and stays empty.
      entry.size = value;
    } else if (EqualsIgnoringCase(name, "modify")) {
      // A malformed modify leaves time empty, and so date too; a later modify fact replaces an
      // earlier one.
      entry.time = ModifyTime(value);
    }
  }
  if (!typed) return std::nullopt;
  if (entry.time) entry.date = UnixListingDate(*entry.time, now);
  entry.name = line.substr(end + 1);
  return entry;
}

}  // namespace transfer
