#include "tests/support/EventWait.h"

#include "platform/Messages.h"

namespace peers {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const std::uint32_t start = platform::GetTickCount();
  while (!done()) {
    const std::uint32_t elapsed = platform::GetTickCount() - start;
    if (elapsed >= static_cast<std::uint32_t>(timeoutMs)) return false;
    platform::WaitForEvents(static_cast<int>(static_cast<std::uint32_t>(timeoutMs) - elapsed));
  }
  return true;
}

void Settle(int ms) { WaitUntil([] { return false; }, ms); }

}  // namespace peers
