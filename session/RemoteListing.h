#pragma once
// The session's half of the remote listing: the listing file that a folder is
// listed into, and the reading of one of its lines into the session state's
// entry values. The windows show what it holds (windows/Katalogstyrning.h).

#include <functional>
#include <string_view>

#include "session/SessionState.h"

// The listing file's name in the temporary folder.
inline constexpr char kListingFileName[] = "ftpdir.txt";

namespace session {

// Reads one line of the listing file into State's entry values, as an MLSD
// line where the file holds MLSD, else as a LIST line; false, with the values
// emptied, for a line that lists no entry (a LIST line of fewer than 20
// characters never does).
bool ParseDirEntry(SessionState& State, std::string_view line);

// Reads the listing file in State's temporary folder a line end at a time (a
// listing is never held whole) and hands each entry to take, in State's entry
// values. Nothing when the file cannot be read.
void ForEachListedEntry(SessionState& State, const std::function<void()>& take);

}  // namespace session
