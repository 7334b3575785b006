// The banner control against a stand-in library that records every call: what
// the control passes, in which order, and what it skips.
#include <QImage>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/AdImage.h"
#include "platform/Library.h"
#include "tests/controls/RecordingAdvert.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPlatform.h"

using Calls = std::vector<std::string>;

namespace {

class Recorded : public ::testing::Test {
 protected:
  platform::HMODULE library = platform::LoadLibraryA("advert.dll");

  template <class Proc>
  Proc Export(const char* name) {
    return reinterpret_cast<Proc>(platform::GetProcAddress(library, name));
  }

  void SetUp() override {
    ASSERT_NE(library, nullptr) << "the stand-in library beside the test program";
    Export<ResetRecordingProc>("ResetRecording")();
  }
  void TearDown() override { platform::FreeLibrary(library); }

  Calls Recording() {
    Calls calls;
    std::istringstream lines(Export<RecordedCallsProc>("RecordedCalls")());
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }
  // The calls recorded since the last look.
  Calls NewCalls() {
    Calls calls = Recording();
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(seen));
    seen += calls.size();
    return calls;
  }
  void Answer(const char* entryPoint, std::uint16_t result) {
    Export<SetRecordedResultProc>("SetRecordedResult")(entryPoint, result);
  }
  void Fill(std::uint32_t word) { Export<SetRecordedWordProc>("SetRecordedWord")(word); }
  void RaiseFromThread(int which) { Export<RaiseFromThreadProc>("RaiseFromThread")(which); }

  // Lets the event loop run until the library is called so.
  bool WaitForCall(const std::string& call) {
    bool found = false;
    return peers::WaitUntil([&] {
      for (const auto& made : NewCalls()) found = found || made == call;
      return found;
    });
  }

  std::size_t seen = 0;
};

const Calls kStartedWithDefaults = {"_Startup(0, 0, 1, 0x0)",
                                    "_SetCallback",
                                    "_SetNetworkCallback",
                                    "_SetAdRecordedCallback",
                                    "_SetBandwidthThrottle(2147483647)",
                                    "_SetMinimumAdDisplayTime(0)"};

}  // namespace

TEST_F(Recorded, StartUpPassesTheSettingsInOrderAndShutdownEndsIt) {
  {
    TAdImage image;
    EXPECT_TRUE(TestDialogs().History().empty());
    EXPECT_EQ(NewCalls(), Calls{}) << "construction only binds";
    image.SetProgramID(202);
    image.SetSize(TAdImageSize::ADS120x240);
    image.SetOptions({TAdOption::adoNoConnect, TAdOption::adoDelayedStartup});
    image.SetBandwidthThrottle(5000);
    image.SetMinimumAdDisplayTime(700);
    EXPECT_EQ(NewCalls(), Calls{}) << "before start-up the settings are only stored";

    image.Loaded();
    EXPECT_EQ(NewCalls(),
              (Calls{"_Startup(0, 202, 11, 0x5)", "_SetCallback", "_SetNetworkCallback", "_SetAdRecordedCallback",
                     "_SetBandwidthThrottle(5000)", "_SetMinimumAdDisplayTime(700)"}));
    EXPECT_EQ(Export<RecordedModuleProc>("RecordedModule")(), library);
    for (int which : {0, 1, 2}) EXPECT_EQ(Export<RecordedCallbackDataProc>("RecordedCallbackData")(which), &image);

    EXPECT_FALSE(image.StartAdLibrary()) << "started once only";
    image.Loaded();
    EXPECT_EQ(NewCalls(), Calls{});
  }
  EXPECT_EQ(NewCalls(), Calls{"_Shutdown"});
}

TEST_F(Recorded, WithoutAutoLoadTheOwnerStartsTheLibrary) {
  TAdImage image;
  image.SetAutoLoad(false);
  image.Loaded();
  EXPECT_EQ(NewCalls(), Calls{});
  EXPECT_TRUE(image.StartAdLibrary());
  EXPECT_EQ(NewCalls(), kStartedWithDefaults);
}

TEST_F(Recorded, OptionsGoToTheStartUpAsABitMask) {
  using enum TAdOption;
  const struct {
    TAdOptionSet options;
    const char* startup;
    TAdOptionSet readBack;
  } cases[] = {
      {{}, "_Startup(0, 0, 1, 0x0)", {}},
      {{adoNoConnect}, "_Startup(0, 0, 1, 0x1)", {adoNoConnect}},
      {{adoNoDialOnDemand}, "_Startup(0, 0, 1, 0x2)", {adoNoDialOnDemand}},
      {{adoNoConnect, adoDelayedStartup}, "_Startup(0, 0, 1, 0x5)", {adoNoConnect, adoDelayedStartup}},
      {{adoAll}, "_Startup(0, 0, 1, 0xffffffff)", {adoNoConnect, adoNoDialOnDemand, adoDelayedStartup, adoAll}},
      {{adoNoDialOnDemand, adoAll},
       "_Startup(0, 0, 1, 0xffffffff)",
       {adoNoConnect, adoNoDialOnDemand, adoDelayedStartup, adoAll}},
  };
  for (const auto& c : cases) {
    {
      TAdImage image;
      image.SetOptions(c.options);
      EXPECT_EQ(image.Options(), c.readBack) << c.startup;
      image.Loaded();
    }
    const Calls calls = NewCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), c.startup);
    Export<ResetRecordingProc>("ResetRecording")();
    seen = 0;
  }
}

TEST_F(Recorded, AFailedStartUpCallsNothingElseAndNeverShutsDown) {
  Answer("_Startup", 0);
  {
    TAdImage image;
    image.Loaded();
    EXPECT_EQ(NewCalls(), Calls{"_Startup(0, 0, 1, 0x0)"});

    image.SetBandwidthThrottle(64000);
    image.SetMinimumAdDisplayTime(3000);
    image.SetNetworkIsUp(true);
    Fill(1);
    EXPECT_FALSE(image.NetworkIsUp());
    EXPECT_EQ(NewCalls(), Calls{}) << "not started: the settings are only stored";
    EXPECT_EQ(image.BandwidthThrottle(), 64000);
    EXPECT_EQ(image.MinimumAdDisplayTime(), 3000);
  }
  EXPECT_EQ(NewCalls(), Calls{}) << "no _Shutdown for a library that never started";
}

TEST_F(Recorded, AFailedStepEndsTheStartUpButTheLibraryCountsAsStarted) {
  Answer("_SetNetworkCallback", 0);
  {
    TAdImage image;
    EXPECT_FALSE(image.StartAdLibrary());
    EXPECT_EQ(NewCalls(), (Calls{"_Startup(0, 0, 1, 0x0)", "_SetCallback", "_SetNetworkCallback"}));
    image.SetBandwidthThrottle(9);
    EXPECT_EQ(NewCalls(), Calls{"_SetBandwidthThrottle(9)"});
  }
  EXPECT_EQ(NewCalls(), Calls{"_Shutdown"});
}

TEST_F(Recorded, SettingsAfterStartUpGoStraightToTheLibrary) {
  TAdImage image;
  image.Loaded();
  NewCalls();
  image.SetBandwidthThrottle(128);
  image.SetMinimumAdDisplayTime(15000);
  image.SetNetworkIsUp(true);
  image.SetNetworkIsUp(false);
  EXPECT_EQ(NewCalls(), (Calls{"_SetBandwidthThrottle(128)", "_SetMinimumAdDisplayTime(15000)",
                               "_SetNetworkState(0xffffffff)", "_SetNetworkState(0x0)"}));

  const struct {
    std::uint16_t result;
    std::uint32_t state;
    bool up;
  } reads[] = {{1, 7, true}, {1, 0, false}, {0, 7, false}};
  for (const auto& read : reads) {
    Answer("_IsConnectOkay", read.result);
    Fill(read.state);
    EXPECT_EQ(image.NetworkIsUp(), read.up) << read.result << " " << read.state;
    EXPECT_EQ(NewCalls(), Calls{"_IsConnectOkay"});
  }
}

TEST_F(Recorded, StatusTranslatesTheKnownFlagsOnly) {
  using enum TAdStatus;
  TAdImage image;
  Fill(0x1000 | 0x2 | 0x8 | 0x10000);
  EXPECT_EQ(image.Status(), (TAdStatusSet{adiIdle, adiNetworkIsUp}));
  Fill(0xFFFFFFFF);
  EXPECT_EQ(image.Status(), (TAdStatusSet{adiWinsockStarted, adiNetworkIsUp, adiConnectHasFailed, adiConnectHasWorked,
                                          adiProxyHasFailed, adiProxyHasWorked, adiClickHasFailed, adiClickHasWorked,
                                          adiIdle, adiConnecting, adiWorking}));
  Fill(0x8 | 0x400 | 0x8000);
  EXPECT_EQ(image.Status(), TAdStatusSet{});
  EXPECT_EQ(NewCalls(), (Calls{"_GetStatus(0)", "_GetStatus(0)", "_GetStatus(0)"}));
}

TEST_F(Recorded, PaintingHandsTheLibraryTheControlsBitmap) {
  TAdImage image;
  image.Loaded();
  NewCalls();
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(NewCalls(), Calls{"_Paint(468x60, 1872, 0, 0)"});
  EXPECT_EQ(shown.pixel(0, 0), 0xff00ff00u);
  EXPECT_EQ(shown.pixel(467, 59), 0xff00ff00u) << "what the library drew reaches the screen";

  image.SetBounds(0, 0, 100, 50);
  image.grab();
  EXPECT_EQ(NewCalls(), Calls{"_Paint(88x31, 352, 0, 0)"});
}

TEST_F(Recorded, AClickRaisesOnClickFirstThenTellsTheLibrary) {
  TAdImage image;
  image.Loaded();
  NewCalls();
  Calls atOnClick;
  int clicks = 0;
  image.OnClick = [&](QObject* sender) {
    EXPECT_EQ(sender, &image);
    ++clicks;
    atOnClick = NewCalls();
  };
  QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(atOnClick, Calls{});
  EXPECT_EQ(NewCalls(), Calls{"_OnClick"});

  QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(600, 10));
  EXPECT_EQ(clicks, 1) << "a right click, or a release off the banner, is no click";
  EXPECT_EQ(NewCalls(), Calls{});
}

TEST_F(Recorded, CallbacksFromAnotherThreadActLaterOnTheControlsThread) {
  TAdImage image;
  image.Loaded();
  image.show();
  ASSERT_TRUE(WaitForCall("_Paint(468x60, 1872, 0, 0)")) << "shown";
  peers::Settle(50);
  NewCalls();

  std::vector<std::string> raised;
  const auto record = [&](const char* name) {
    return [&, name](QObject* sender) {
      EXPECT_EQ(sender, &image);
      EXPECT_EQ(QThread::currentThread(), image.thread());
      raised.push_back(name);
    };
  };
  RaiseFromThread(1);  // unassigned: nothing happens
  peers::Settle(50);
  image.OnNetworkRequest = record("network");
  image.OnAdCounted = record("counted");
  RaiseFromThread(2);
  RaiseFromThread(1);
  RaiseFromThread(0);
  EXPECT_TRUE(raised.empty()) << "nothing runs on the library's thread";
  EXPECT_EQ(NewCalls(), Calls{});

  EXPECT_TRUE(WaitForCall("_Paint(468x60, 1872, 0, 0)")) << "the repaint callback repaints";
  EXPECT_TRUE(peers::WaitUntil([&] { return raised.size() == 2; }));
  EXPECT_EQ(raised, (std::vector<std::string>{"counted", "network"}));
}
