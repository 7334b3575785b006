// A stand-in for the banner library that records how it is called, answers as
// the test tells it, fills every picture with green, and raises its callbacks
// when the test asks.

#include "tests/controls/RecordingAdvert.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "advert/Advert.h"

namespace {

struct Recording {
  std::string calls;
  std::map<std::string, AdResult> results;
  std::uint32_t word = 0;
  AdContext* context = nullptr;
  void* module = nullptr;
  AdCallback callbacks[3] = {};
  void* data[3] = {};
};

Recording& Now() {
  static Recording recording;
  return recording;
}

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Records one call and gives the entry point's answer.
AdResult Record(const char* name, AdContext* context, const std::string& arguments = {}) {
  Recording& now = Now();
  std::string line = name + arguments;
  if (!now.context) {
    now.context = context;
    if (!context || *context->cell != 0 || context->reserved != 0) line += " [context not fresh]";
  } else if (context != now.context) {
    line += " [another context]";
  }
  now.calls += line + "\n";
  const auto answer = now.results.find(name);
  return answer == now.results.end() ? 1 : answer->second;
}

AdResult KeepCallback(const char* name, AdContext* context, int which, AdCallback callback, void* data) {
  Now().callbacks[which] = callback;
  Now().data[which] = data;
  return Record(name, context);
}

}  // namespace

extern "C" {

const char* RecordedCalls() { return Now().calls.c_str(); }

void ResetRecording() { Now() = Recording(); }

void SetRecordedResult(const char* name, std::uint16_t result) { Now().results[name] = result; }

void SetRecordedWord(std::uint32_t word) { Now().word = word; }

void* RecordedModule() { return Now().module; }

void* RecordedCallbackData(int which) { return Now().data[which]; }

void RaiseFromThread(int which) {
  std::thread([which] { Now().callbacks[which](Now().data[which]); }).join();
}

}  // extern "C"

AdResult AdStartup(AdContext* context, void* module, int32_t reserved, int32_t programId, uint32_t format,
                   uint32_t options) {
  Now().module = module;
  return Record("_Startup", context,
                Format("(%" PRId32 ", %" PRId32 ", %" PRIu32 ", 0x%" PRIx32 ")", reserved, programId, format, options));
}

AdResult AdPaint(AdContext* context, AdDeviceContext* dc, int32_t x, int32_t y) {
  for (int row = 0; row < dc->height; ++row)
    for (int column = 0; column < dc->width; ++column) dc->pixels[row * (dc->bytesPerLine / 4) + column] = 0xff00ff00;
  return Record("_Paint", context,
                Format("(%" PRId32 "x%" PRId32 ", %" PRId32 ", %" PRId32 ", %" PRId32 ")", dc->width, dc->height,
                       dc->bytesPerLine, x, y));
}

AdResult AdOnClick(AdContext* context) { return Record("_OnClick", context); }

AdResult AdSetCallback(AdContext* context, AdCallback repaint, void* data) {
  return KeepCallback("_SetCallback", context, 0, repaint, data);
}

AdResult AdSetNetworkCallback(AdContext* context, AdCallback networkRequest, void* data) {
  return KeepCallback("_SetNetworkCallback", context, 1, networkRequest, data);
}

AdResult AdSetAdRecordedCallback(AdContext* context, AdCallback adRecorded, void* data) {
  return KeepCallback("_SetAdRecordedCallback", context, 2, adRecorded, data);
}

AdResult AdSetBandwidthThrottle(AdContext* context, int32_t throttle) {
  return Record("_SetBandwidthThrottle", context, Format("(%" PRId32 ")", throttle));
}

AdResult AdSetMinimumAdDisplayTime(AdContext* context, int32_t milliseconds) {
  return Record("_SetMinimumAdDisplayTime", context, Format("(%" PRId32 ")", milliseconds));
}

AdResult AdIsConnectOkay(AdContext* context, uint32_t* state) {
  *state = Now().word;
  return Record("_IsConnectOkay", context);
}

AdResult AdRetryConnect(AdContext* context) { return Record("_RetryConnect", context); }

AdResult AdSetNetworkState(AdContext* context, uint32_t state) {
  return Record("_SetNetworkState", context, Format("(0x%" PRIx32 ")", state));
}

AdResult AdSetProxy(AdContext* context, const char*) { return Record("_SetProxy", context); }

AdResult AdGetStatus(AdContext* context, uint32_t* flags, int32_t reserved) {
  *flags = Now().word;
  return Record("_GetStatus", context, Format("(%" PRId32 ")", reserved));
}

AdResult AdUseDefaultAd(AdContext* context) { return Record("_UseDefaultAd", context); }

AdResult AdShutdown(AdContext* context) { return Record("_Shutdown", context); }

AdResult AdDebugTriggerEvent(AdContext* context, int32_t event) {
  return Record("_debugTriggerEvent", context, Format("(%" PRId32 ")", event));
}
