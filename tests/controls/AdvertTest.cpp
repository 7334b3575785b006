// The banner library's entry points, called directly.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "advert/Advert.h"
#include "platform/Library.h"
#include "tests/support/EventWait.h"

namespace {

// Counts the calls of a callback, which may come from any thread.
struct Counter {
  // Both fields are atomic because the library may call Count from its own rotation thread while
  // the test thread reads them.
  std::atomic<int> calls = 0;
  std::atomic<bool> offThread = false;
  static void Count(void* data) {
    auto* counter = static_cast<Counter*>(data);
    // Records that at least one call arrived on a thread other than the application's main thread.
    if (QThread::currentThread() != qApp->thread()) counter->offThread = true;
    ++counter->calls;
    // Wakes the waiting test.
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::QueuedConnection);
  }
};

// The library as the control binds it, and one context of its own.
class Advert : public ::testing::Test {
 protected:
  // Declared before the bound entry points, so the library is loaded before their initialisers
  // call Bind. SetUp fails the test if loading gave null.
  platform::HMODULE library = platform::LoadLibraryA("advert.dll");
  // cell is the storage the context points at. Every call in a test passes this one context.
  std::uint32_t cell = 0;
  AdContext context{&cell, 0};
  // Outlive the library's use of them.
  Counter repaints, network, recorded;

  // Looks up an exported name and casts it to the declared function type. The exported names carry
  // a leading underscore that the declared Ad names lack.
  template <class Proc>
  Proc* Bind(const char* name) {
    return reinterpret_cast<Proc*>(platform::GetProcAddress(library, name));
  }
  decltype(&AdStartup) Startup = Bind<decltype(AdStartup)>("_Startup");
  decltype(&AdPaint) Paint = Bind<decltype(AdPaint)>("_Paint");
  decltype(&AdOnClick) OnClick = Bind<decltype(AdOnClick)>("_OnClick");
  decltype(&AdSetCallback) SetCallback = Bind<decltype(AdSetCallback)>("_SetCallback");
  decltype(&AdSetNetworkCallback) SetNetworkCallback = Bind<decltype(AdSetNetworkCallback)>("_SetNetworkCallback");
  decltype(&AdSetAdRecordedCallback) SetAdRecordedCallback =
      Bind<decltype(AdSetAdRecordedCallback)>("_SetAdRecordedCallback");
  decltype(&AdSetMinimumAdDisplayTime) SetMinimumAdDisplayTime =
      Bind<decltype(AdSetMinimumAdDisplayTime)>("_SetMinimumAdDisplayTime");
  decltype(&AdGetStatus) GetStatus = Bind<decltype(AdGetStatus)>("_GetStatus");
  decltype(&AdUseDefaultAd) UseDefaultAd = Bind<decltype(AdUseDefaultAd)>("_UseDefaultAd");
  decltype(&AdShutdown) Shutdown = Bind<decltype(AdShutdown)>("_Shutdown");
  decltype(&AdDebugTriggerEvent) DebugTriggerEvent = Bind<decltype(AdDebugTriggerEvent)>("_debugTriggerEvent");

  void SetUp() override { ASSERT_NE(library, nullptr); }
  // Shutdown runs before the library is freed, so no rotation or callback outlives the code.
  // Shutting down a context that is already shut down just returns 0, as
  // StartsKnownFormatsOnceForEachContext shows.
  void TearDown() override {
    Shutdown(&context);
    platform::FreeLibrary(library);
  }

  // A picture of the format's size drawn on a larger surface at 10, 20.
  std::vector<std::uint32_t> Picture(int width = 600, int height = 300) {
    // Every pixel starts at one fill value, so any changed pixel shows where Paint drew. The
    // stride is width * 4 bytes, one 32-bit value per pixel.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xff123456);
    AdDeviceContext dc{width, height, width * 4, pixels.data()};
    EXPECT_EQ(Paint(&context, &dc, 10, 20), 1);
    return pixels;
  }
};
}  // namespace

TEST_F(Advert, StartsKnownFormatsOnceForEachContext) {
  // Format values 12, 255 and 0x10C are refused, and 0x10C's low byte is 12. A null context is
  // refused too. The context therefore never starts, and GetStatus and OnClick on it return 0.
  for (std::uint32_t format : {12u, 255u, 0x10Cu}) EXPECT_EQ(Startup(&context, library, 0, 202, format, 0), 0);
  EXPECT_EQ(Startup(nullptr, library, 0, 202, 1, 0), 0);
  std::uint32_t flags = 77;
  EXPECT_EQ(GetStatus(&context, &flags, 0), 0);
  EXPECT_EQ(flags, 0u) << "a context that did not start has no status";
  EXPECT_EQ(OnClick(&context), 0);

  // 0x100 | 10 has low byte 10, a known format, so it starts even with all bits set in the last
  // argument.
  EXPECT_EQ(Startup(&context, library, 0, 202, 0x100 | 10, 0xFFFFFFFF), 1) << "only the low byte is the format";
  EXPECT_EQ(Startup(&context, library, 0, 202, 10, 0), 0) << "already started";
  EXPECT_EQ(GetStatus(&context, &flags, 0), 1);
  EXPECT_EQ(flags, static_cast<std::uint32_t>(AdStatusIdle));
  // Shutdown returns 1 only for a started context, so the second call gives 0.
  EXPECT_EQ(Shutdown(&context), 1);
  EXPECT_EQ(Shutdown(&context), 0);
  EXPECT_EQ(Startup(&context, library, 0, 202, 10, 0), 1) << "a context can start again after shutdown";
}

TEST_F(Advert, PaintsTheFormatsAreaOnlyAndRefusesBadSurfaces) {
  // Format 10 is 88 x 31. Painted at 10,20, every changed pixel must lie within x 10..97 and y
  // 20..50. More than half that area, 1364 of 2728 pixels, must change.
  ASSERT_EQ(Startup(&context, library, 0, 0, 10, 0), 1);  // 88 x 31
  const auto pixels = Picture();
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool inside = x >= 10 && x < 98 && y >= 20 && y < 51;
      if (pixels[y * 600 + x] != 0xff123456) {
        ++changed;
        ASSERT_TRUE(inside) << x << "," << y;
      }
    }
  EXPECT_GT(changed, 88 * 31 / 2);

  std::uint32_t pixel = 0;
  // The refused surfaces are: no pixel buffer, zero width, negative height, and width 2 with a
  // 4-byte stride, too short for two pixels. None of them may write to pixel.
  for (AdDeviceContext bad : {AdDeviceContext{1, 1, 4, nullptr}, AdDeviceContext{0, 1, 4, &pixel},
                              AdDeviceContext{1, -1, 4, &pixel}, AdDeviceContext{2, 1, 4, &pixel}})
    EXPECT_EQ(Paint(&context, &bad, 0, 0), 0);
  EXPECT_EQ(Paint(&context, nullptr, 0, 0), 0);
  EXPECT_EQ(pixel, 0u);
}

// The repaint count is checked right after OnClick with no wait, so the callback ran before
// OnClick returned. UseDefaultAd goes back to the first banner and asks for a second repaint.
TEST_F(Advert, AClickShowsTheNextBannerAndAsksForARepaint) {
  ASSERT_EQ(Startup(&context, library, 0, 0, 1, 0), 1);
  ASSERT_EQ(SetCallback(&context, &Counter::Count, &repaints), 1);
  const auto first = Picture();
  ASSERT_EQ(OnClick(&context), 1);
  EXPECT_EQ(repaints.calls, 1);
  const auto second = Picture();
  EXPECT_NE(first, second);
  ASSERT_EQ(UseDefaultAd(&context), 1);
  EXPECT_EQ(repaints.calls, 2);
  EXPECT_EQ(Picture(), first);
}

// A 20 ms display time starts the library's own rotation. Both callbacks must arrive off the main
// thread. After Shutdown returns, the repaint count must stay the same across a 100 ms settle.
TEST_F(Advert, RotatesOnItsOwnThreadAndStopsAtShutdown) {
  ASSERT_EQ(Startup(&context, library, 0, 0, 1, 0), 1);
  SetCallback(&context, &Counter::Count, &repaints);
  SetAdRecordedCallback(&context, &Counter::Count, &recorded);
  const auto first = Picture();
  ASSERT_EQ(SetMinimumAdDisplayTime(&context, 20), 1);
  ASSERT_TRUE(peers::WaitUntil([&] { return recorded.calls >= 2 && repaints.calls >= 2; }));
  EXPECT_TRUE(repaints.offThread);
  EXPECT_TRUE(recorded.offThread);

  ASSERT_EQ(Shutdown(&context), 1);
  const int after = repaints.calls;
  peers::Settle(100);
  EXPECT_EQ(repaints.calls, after) << "no callback after shutdown";
}

// Event 1 raises the network callback and event 2 the ad-recorded callback, once per trigger.
// Events 3 and -1 are refused, and no event asks for a repaint.
TEST_F(Advert, DebugEventsRaiseTheCallbacks) {
  ASSERT_EQ(Startup(&context, library, 0, 0, 1, 0), 1);
  SetCallback(&context, &Counter::Count, &repaints);
  SetNetworkCallback(&context, &Counter::Count, &network);
  SetAdRecordedCallback(&context, &Counter::Count, &recorded);
  EXPECT_EQ(DebugTriggerEvent(&context, 1), 1);
  EXPECT_EQ(DebugTriggerEvent(&context, 2), 1);
  EXPECT_EQ(DebugTriggerEvent(&context, 2), 1);
  EXPECT_EQ(DebugTriggerEvent(&context, 3), 0);
  EXPECT_EQ(DebugTriggerEvent(&context, -1), 0);
  EXPECT_EQ(repaints.calls, 0);
  EXPECT_EQ(network.calls, 1);
  EXPECT_EQ(recorded.calls, 2);
}
