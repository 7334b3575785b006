// The banner library's sixteen exports. It never uses the network: it shows
// house banners of its own, one per context that the host has started.
// The host makes its calls for one context from one thread; the library's own
// threads only raise the callbacks.

#include "advert/Advert.h"

#include <map>
#include <memory>
#include <mutex>

#include "advert/Instance.h"

using advert::Instance;

namespace {

class Instances {
 public:
  // The context's instance; nullptr when it was not started.
  Instance* Find(AdContext* context) {
    std::lock_guard lock(mutex_);
    const auto found = instances_.find(context);
    return found == instances_.end() ? nullptr : found->second.get();
  }
  bool Add(AdContext* context, std::uint32_t format) {
    std::lock_guard lock(mutex_);
    return instances_.try_emplace(context, std::make_unique<Instance>(format)).second;
  }
  std::unique_ptr<Instance> Remove(AdContext* context) {
    std::lock_guard lock(mutex_);
    auto node = instances_.extract(context);
    return node ? std::move(node.mapped()) : nullptr;
  }

 private:
  std::mutex mutex_;
  // Destroyed when the library is unloaded, which stops any rotation a host left running.
  std::map<AdContext*, std::unique_ptr<Instance>> instances_;
};

Instances& Started() {
  static Instances instances;
  return instances;
}

// Runs `call` with the context's instance; 0 when the context was not started.
template <class Call>
AdResult With(AdContext* context, Call call) {
  Instance* instance = Started().Find(context);
  if (!instance) return 0;
  call(*instance);
  return 1;
}

AdResult SetCallback(AdContext* context, Instance::Event event, AdCallback callback, void* data) {
  return With(context, [&](Instance& instance) { instance.SetCallback(event, callback, data); });
}

}  // namespace

AdResult AdStartup(AdContext* context, void*, int32_t, int32_t, uint32_t format, uint32_t) {
  format &= 0xFF;
  return context && format < AdFormatCount && Started().Add(context, format);
}

AdResult AdPaint(AdContext* context, AdDeviceContext* dc, int32_t x, int32_t y) {
  if (!dc || !dc->pixels || dc->width <= 0 || dc->height <= 0 || dc->bytesPerLine < dc->width * 4) return 0;
  return With(context, [&](Instance& instance) { instance.Paint(*dc, x, y); });
}

AdResult AdOnClick(AdContext* context) {
  return With(context, [](Instance& instance) { instance.ShowNext(); });
}

AdResult AdSetCallback(AdContext* context, AdCallback repaint, void* data) {
  return SetCallback(context, Instance::Event::Repaint, repaint, data);
}

AdResult AdSetNetworkCallback(AdContext* context, AdCallback networkRequest, void* data) {
  return SetCallback(context, Instance::Event::NetworkRequest, networkRequest, data);
}

AdResult AdSetAdRecordedCallback(AdContext* context, AdCallback adRecorded, void* data) {
  return SetCallback(context, Instance::Event::AdRecorded, adRecorded, data);
}

// Nothing is downloaded, so there is no bandwidth to throttle.
AdResult AdSetBandwidthThrottle(AdContext* context, int32_t) {
  return With(context, [](Instance&) {});
}

AdResult AdSetMinimumAdDisplayTime(AdContext* context, int32_t milliseconds) {
  return With(context, [&](Instance& instance) { instance.SetDisplayTime(milliseconds); });
}

AdResult AdIsConnectOkay(AdContext* context, uint32_t* state) {
  if (!state) return 0;
  return With(context, [&](Instance& instance) { *state = instance.NetworkUp(); });
}

AdResult AdRetryConnect(AdContext* context) {
  return With(context, [](Instance&) {});
}

AdResult AdSetNetworkState(AdContext* context, uint32_t state) {
  return With(context, [&](Instance& instance) { instance.SetNetworkUp(state != 0); });
}

AdResult AdSetProxy(AdContext* context, const char*) {
  return With(context, [](Instance&) {});
}

AdResult AdGetStatus(AdContext* context, uint32_t* flags, int32_t) {
  if (!flags) return 0;
  *flags = 0;
  return With(context, [&](Instance& instance) { *flags = instance.Status(); });
}

AdResult AdUseDefaultAd(AdContext* context) {
  return With(context, [](Instance& instance) { instance.ShowFirst(); });
}

AdResult AdShutdown(AdContext* context) { return Started().Remove(context) != nullptr; }

AdResult AdDebugTriggerEvent(AdContext* context, int32_t event) {
  if (event < 0 || event > static_cast<int32_t>(Instance::Event::AdRecorded)) return 0;
  return With(context, [&](Instance& instance) { instance.Fire(static_cast<Instance::Event>(event)); });
}
