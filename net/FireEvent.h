#pragma once
// Firing a component's events.

namespace net {

// Calls an event through a copy, so a handler may reassign or clear its own event.
template <typename Event, typename... Args>
void Fire(const Event& event, Args... args) {
  if (!event) return;
  Event handler = event;
  handler(args...);
}

}  // namespace net
