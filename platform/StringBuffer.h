#pragma once
// Copying a text into a caller's fixed-size buffer the way the kernel's
// "get a path" calls do.

#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// Copies text with its terminating zero when it fits and returns its length;
// otherwise leaves the buffer alone and returns the size it would need
// (terminating zero included).
DWORD CopyToBuffer(std::string_view text, char* buffer, DWORD size);

}  // namespace platform
