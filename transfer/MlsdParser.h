#pragma once
// One line of an MLSD listing (RFC 3659): facts, a blank, the name.
//
//   type=file;size=1234;modify=20240314123000; read me.txt
//
// The facts read are type (file; dir; cdir and pdir, the folder itself and
// its parent, are no entries; OS.unix=symlink and OS.unix=slink:... are
// links; another OS type is a file), size, and modify (UTC). The name is all
// that follows the blank after the facts, exactly as sent: leading and
// trailing blanks, semicolons, "=" and " -> " included.

#include <cstdint>
#include <optional>
#include <string_view>

#include "transfer/ListingParser.h"

namespace transfer {

// An MLSD line, read at the moment now (seconds since 1970, UTC): the date is
// shown in local time, "Mon DD HH:MM" within the six months up to now, else
// "Mon DD  YYYY"; the time for sorting is modify's, to the second.
std::optional<ListingEntry> ParseMlsdLine(std::string_view line, std::int64_t now);

}  // namespace transfer
