/*
 * Runs one started banner, with every field guarded by mutex_. Show is the one path that changes
 * the banner: it stamps the time, counts the change, wakes the rotation thread and fires the
 * repaint callback. The rotation thread waits for the current banner's display time to run out and
 * restarts its wait whenever a change is counted. When the time runs out, it fires the recorded
 * callback and moves to the next banner.
 */
#include "advert/Instance.h"

#include <QImage>
#include <QPainter>

#include "advert/Banners.h"

namespace advert {

Instance::Instance(std::uint32_t format) : format_(format), rotation_([this](std::stop_token stop) { Rotate(stop); }) {}

Instance::~Instance() {
  // Stops and joins before any member is destroyed. The stop token given to wait_until wakes the
  // thread at once.
  rotation_.request_stop();
  rotation_.join();
}

void Instance::SetCallback(Event event, AdCallback callback, void* data) {
  std::lock_guard lock(mutex_);
  callbacks_[static_cast<int>(event)] = {callback, data};
}

void Instance::Fire(Event event) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    callback = callbacks_[static_cast<int>(event)];
  }
  // Called unlocked: the host may call back into the library from it.
  if (callback.function) callback.function(callback.data);
}

void Instance::Paint(const AdDeviceContext& dc, int x, int y) {
  int banner;
  {
    std::lock_guard lock(mutex_);
    banner = banner_;
  }
  // Wraps the host's pixels in place, so drawing writes straight into its buffer. RGB32 matches
  // the 0xffRRGGBB layout.
  QImage surface(reinterpret_cast<uchar*>(dc.pixels), dc.width, dc.height, dc.bytesPerLine, QImage::Format_RGB32);
  QPainter painter(&surface);
  const AdFormatSize size = AdFormatSizes[format_];
  DrawBanner(painter, QRect(x, y, size.width, size.height), banner);
}

void Instance::ShowNext() {
  int next;
  {
    std::lock_guard lock(mutex_);
    // Wraps around: with six banners, banner 5 is followed by 0.
    next = (banner_ + 1) % BannerCount();
  }
  Show(next);
}

void Instance::ShowFirst() { Show(0); }

void Instance::Show(int banner) {
  {
    std::lock_guard lock(mutex_);
    banner_ = banner;
    shownAt_ = Clock::now();
    ++changes_;
  }
  changed_.notify_all();
  Fire(Event::Repaint);
}

void Instance::SetDisplayTime(std::int32_t milliseconds) {
  {
    std::lock_guard lock(mutex_);
    displayTime_ = milliseconds;
    ++changes_;
  }
  changed_.notify_all();
}

void Instance::SetNetworkUp(bool up) {
  std::lock_guard lock(mutex_);
  networkUp_ = up;
}

bool Instance::NetworkUp() const {
  std::lock_guard lock(mutex_);
  return networkUp_;
}

std::uint32_t Instance::Status() const {
  // Nothing is ever fetched, so the library is always idle.
  return std::uint32_t{AdStatusIdle} | (NetworkUp() ? std::uint32_t{AdStatusNetworkIsUp} : 0u);
}

Instance::Clock::duration Instance::DisplayTime() const {
  // Zero or a negative value gives the 20000 ms default.
  return std::chrono::milliseconds(displayTime_ > 0 ? displayTime_ : kDefaultDisplayTime);
}

void Instance::Rotate(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const std::uint64_t seen = changes_;
    // Returns true only when changes_ moved, which loops to wait again from the new shownAt_ or
    // display time. It returns false on the deadline or on stop.
    if (changed_.wait_until(lock, stop, shownAt_ + DisplayTime(), [&] { return changes_ != seen; })) continue;
    if (stop.stop_requested()) break;
    // Shown for its whole time: it counts, and the next one follows.
    lock.unlock();
    Fire(Event::AdRecorded);
    ShowNext();
    lock.lock();
  }
}

}  // namespace advert
