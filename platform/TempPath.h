#pragma once
// The user's temporary folder.

#include "platform/WinTypes.h"

namespace platform {

// A private folder of this user for temporary files: "KavosFTP-tmp" in
// $XDG_RUNTIME_DIR, or in $XDG_CACHE_HOME (default ~/.cache) when no runtime
// folder is set. It is created with mode 0700 and, each time it is handed out,
// checked to be a real folder (not a link) owned by the user that no one else
// may enter; a folder that fails the check is never handed out (0 is returned
// and the reason goes to standard error). The path ends with a backslash and is
// in Windows form where a drive covers it, else native (where the path layer
// takes backslashes as separators too).
// Returns its length, or the buffer size it needs.
DWORD GetTempPathA(DWORD bufferLength, char* buffer);

}  // namespace platform
