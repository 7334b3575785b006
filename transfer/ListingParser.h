#pragma once
// One line of a server's directory listing read as a file or folder entry.
//
// Two layouts are read: the Unix "ls -l" layout (type and permissions, link
// count, owner, group, size, month, day, time or year, name; also without the
// group column and with device numbers "4,   1" for a size) and the DOS layout
// of Windows servers ("03-14-99  12:30PM  <DIR>  name"). A line in neither
// layout (the "total" line, an error text of the server's ls) is no entry.
// The name is kept as the server gave it, whatever characters it holds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

struct ListingEntry {
  std::string name;
  std::string size;  // as the line gives it; empty for a DOS folder
  std::string date;  // the line's date fields joined by single blanks
  bool isDir = false;
};

// Unix lines: the name is all that follows the date fields, inner and trailing
// blanks included, leading blanks dropped. A link whose text (name, arrow and
// target) holds no "." is taken for a folder and loses its " -> target"; a link
// taken for a file keeps the whole text.
std::optional<ListingEntry> ParseListingLine(std::string_view line);

// The lines of a listing, split at CR LF, a lone LF or a lone CR; a final
// terminator ends the last line rather than starting an empty one.
std::vector<std::string_view> SplitListingLines(std::string_view text);

}  // namespace transfer
