#pragma once
/* The banner library's entry points ("advert.dll", built as libadvert.so), as
   the banner control calls them and as the library defines them: one
   declaration for both sides, so they cannot drift apart. The exported names
   begin with an underscore; the C names here carry an "Ad" prefix instead and
   are bound to the exported names by assembler labels. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every call's result: non-zero means success. */
typedef uint16_t AdResult;

/* The block whose address is the first argument of every call. The host owns
   it (and the cell it points to, 0 at first) for the library's whole use and
   never reads either; the library may keep its per-instance data there. */
typedef struct AdContext {
  uint32_t* cell;
  uintptr_t reserved; /* 0 */
} AdContext;

/* The drawing surface that "_Paint" draws on: rows of 32-bit pixels 0xffRRGGBB
   (the top byte is always 0xff), the top row first, bytesPerLine apart. */
typedef struct AdDeviceContext {
  int32_t width;
  int32_t height;
  int32_t bytesPerLine;
  uint32_t* pixels;
} AdDeviceContext;

/* A callback with the pointer handed over together with it. The library may
   call it from any thread. */
typedef void (*AdCallback)(void* data);

/* The banner formats' sizes in pixels, by the ordinal passed to "_Startup"
   (its low byte). */
enum { AdFormatCount = 12 };
static const struct AdFormatSize {
  int16_t width;
  int16_t height;
} AdFormatSizes[AdFormatCount] = {{150, 40}, {468, 60},  {300, 50}, {70, 70},  {50, 200}, {392, 72},
                                  {234, 60}, {125, 125}, {120, 90}, {120, 60}, {88, 31},  {120, 240}};

/* Status flags that "_GetStatus" reports. */
enum {
  AdStatusWinsockStarted = 0x1,
  AdStatusNetworkIsUp = 0x2,
  AdStatusConnectHasFailed = 0x10,
  AdStatusConnectHasWorked = 0x20,
  AdStatusProxyHasFailed = 0x40,
  AdStatusProxyHasWorked = 0x80,
  AdStatusClickHasFailed = 0x100,
  AdStatusClickHasWorked = 0x200,
  AdStatusIdle = 0x1000,
  AdStatusConnecting = 0x2000,
  AdStatusWorking = 0x4000
};

/* Starts the library for one context: the module handle of the library, 0,
   the host program's identification, the banner format and the start options
   (bit 0x1 no connect, 0x2 no dial on demand, 0x4 delayed start). */
AdResult AdStartup(AdContext* context, void* module, int32_t reserved, int32_t programId, uint32_t format,
                   uint32_t options) __asm__("_Startup");
/* Draws the current banner with its top left corner at x, y. */
AdResult AdPaint(AdContext* context, AdDeviceContext* dc, int32_t x, int32_t y) __asm__("_Paint");
/* The user clicked the banner. */
AdResult AdOnClick(AdContext* context) __asm__("_OnClick");
/* Called when the library has a new picture to show. */
AdResult AdSetCallback(AdContext* context, AdCallback repaint, void* data) __asm__("_SetCallback");
/* Called when the library wants the network. */
AdResult AdSetNetworkCallback(AdContext* context, AdCallback networkRequest, void* data) __asm__("_SetNetworkCallback");
/* Called when the library has recorded a banner as shown. */
AdResult AdSetAdRecordedCallback(AdContext* context, AdCallback adRecorded,
                                 void* data) __asm__("_SetAdRecordedCallback");
AdResult AdSetBandwidthThrottle(AdContext* context, int32_t throttle) __asm__("_SetBandwidthThrottle");
/* How long each banner stays, in milliseconds; 0 for the library's default. */
AdResult AdSetMinimumAdDisplayTime(AdContext* context, int32_t milliseconds) __asm__("_SetMinimumAdDisplayTime");
/* Fills *state with non-zero when the network may be used. */
AdResult AdIsConnectOkay(AdContext* context, uint32_t* state) __asm__("_IsConnectOkay");
AdResult AdRetryConnect(AdContext* context) __asm__("_RetryConnect");
/* 0xFFFFFFFF: the network is up; 0: it is down. */
AdResult AdSetNetworkState(AdContext* context, uint32_t state) __asm__("_SetNetworkState");
/* A proxy as "host:port"; empty or null for none. */
AdResult AdSetProxy(AdContext* context, const char* proxy) __asm__("_SetProxy");
/* Fills *flags with the status flags above; the last argument is 0. */
AdResult AdGetStatus(AdContext* context, uint32_t* flags, int32_t reserved) __asm__("_GetStatus");
/* Goes back to the first banner. */
AdResult AdUseDefaultAd(AdContext* context) __asm__("_UseDefaultAd");
/* Stops the library for the context; no callback arrives after it returns. */
AdResult AdShutdown(AdContext* context) __asm__("_Shutdown");
/* Raises one of the callbacks at once: 0 repaint, 1 network request, 2 recorded. */
AdResult AdDebugTriggerEvent(AdContext* context, int32_t event) __asm__("_debugTriggerEvent");

#ifdef __cplusplus
}
#endif
