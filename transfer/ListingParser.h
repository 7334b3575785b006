#pragma once
// One line of a server's folder listing read as a file, folder or link entry.
//
// LIST lines come in two families. Unix-like lines start with a type and
// permissions ("drwxr-xr-x") and end with the date and the name; between
// them stand up to three of link count, owner and group (or NetPresenz's
// "folder" and counts) and the size: plain, as "33.5k" or "1.2M", as a
// device's numbers, or run together with a long group name. The date is
// English or another language's month name and day, Chinese, Japanese or
// Korean date characters (UTF-8 or legacy bytes), or numeric in any common
// order and separator, with a time of day, a year or both; a line may also
// have no date at all. DOS and IIS lines start with a date, then a 12- or
// 24-hour time, "<DIR>" or the size (thousands separators allowed), the name.
// A line of neither family is no entry: it is skipped, never guessed at.
//
// MLSD lines (RFC 3659) are facts and the name: see MlsdParser.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

enum class EntryKind { File, Folder, Link };

struct ListingEntry {
  std::string name;
  // Bytes as digits (a DOS size's thousands separators dropped), or as the
  // line writes it ("33.5k", "4,   1" for a device); empty where none is given.
  std::string size;
  // To show: a LIST line's date fields joined by single blanks; an MLSD time
  // in local time the way a Unix listing shows it. Empty where none is given.
  std::string date;
  EntryKind kind = EntryKind::File;
  // For sorting: seconds since 1970-01-01 00:00 of the date and time, for LIST
  // as the server's clock gives them (a date without a year is this year's or
  // last year's, whichever is not in the future), for MLSD in UTC. None where
  // the line has no date.
  std::optional<std::int64_t> time;
};

// A LIST line, read at the moment now (seconds since 1970, UTC). The name is
// all that follows the date (or the size), inner and trailing blanks kept,
// leading ones dropped; a link's name ends before " -> ", another entry's
// name may hold it.
std::optional<ListingEntry> ParseListingLine(std::string_view line, std::int64_t now);

// The lines of a listing, split at CR LF, a lone LF or a lone CR; a final
// terminator ends the last line rather than starting an empty one.
std::vector<std::string_view> SplitListingLines(std::string_view text);

}  // namespace transfer
