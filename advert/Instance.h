#pragma once
// One started banner: which house banner shows, the settings the host passed,
// and a thread of its own that moves on to the next banner when the current
// one has been shown long enough.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "advert/Advert.h"

namespace advert {

class Instance {
 public:
  enum class Event { Repaint, NetworkRequest, AdRecorded };
  static constexpr std::int32_t kDefaultDisplayTime = 20000;

  explicit Instance(std::uint32_t format);
  // Stops the rotation; no callback runs after it returns.
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void SetCallback(Event event, AdCallback callback, void* data);
  // Calls the event's callback, when one is set, on the calling thread.
  void Fire(Event event);

  void Paint(const AdDeviceContext& dc, int x, int y);
  // Shows the banner after the current one (a click), or the first one.
  void ShowNext();
  void ShowFirst();

  void SetDisplayTime(std::int32_t milliseconds);
  void SetNetworkUp(bool up);
  bool NetworkUp() const;
  std::uint32_t Status() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Callback {
    AdCallback function = nullptr;
    void* data = nullptr;
  };

  void Show(int banner);
  void Rotate(std::stop_token stop);
  Clock::duration DisplayTime() const;

  const std::uint32_t format_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  Callback callbacks_[3];
  int banner_ = 0;
  // Counts every change of banner or display time, so the rotation starts its wait anew.
  std::uint64_t changes_ = 0;
  Clock::time_point shownAt_ = Clock::now();
  std::int32_t displayTime_ = 0;
  bool networkUp_ = false;
  std::jthread rotation_;  // last: it starts once everything above is set
};

}  // namespace advert
