#include "tests/support/EventWait.h"

#include <algorithm>
#include <cstdint>

#include "platform/Messages.h"

namespace peers {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const std::uint32_t start = platform::GetTickCount();
  while (!done()) {
    const std::uint32_t elapsed = platform::GetTickCount() - start;
    if (elapsed >= static_cast<std::uint32_t>(timeoutMs)) return false;
    // Conditions may depend on things no event announces (other processes,
    // files a server writes), so they are checked again at least every 20 ms.
    const auto left = static_cast<std::uint32_t>(timeoutMs) - elapsed;
    platform::WaitForEvents(static_cast<int>(std::min<std::uint32_t>(left, 20)));
  }
  return true;
}

void Settle(int ms) { WaitUntil([] { return false; }, ms); }

}  // namespace peers
