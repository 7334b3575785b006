#pragma once
// Waiting inside the Qt event loop, so that sockets and timers of the code
// under test keep running while a test waits for something.

#include <functional>

namespace peers {

// Processes events until the condition holds (true) or timeoutMs pass (false);
// the condition is checked after each event and at least every 20 ms.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Processes events for ms, for checks that something does not happen.
void Settle(int ms = 150);

}  // namespace peers
