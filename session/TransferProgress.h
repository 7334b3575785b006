#pragma once
// The progress bar's position for a transfer.

#include <cstdint>

namespace session {

// count of size bytes in percent, rounded to the nearest (halves to even):
// 0 while the size is unknown (0), never more than 100 when a server sends
// more than it announced.
int ProgressPercent(std::int64_t count, std::int64_t size);

}  // namespace session
