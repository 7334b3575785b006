// The banner control with no banner library beside the program.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/AdImage.h"
#include "tests/support/TestPlatform.h"

TEST(AdImageWithoutLibrary, ReportsEachFailedLookupThenShowsAnEmptyBanner) {
  TAdImage image;
  const std::vector<std::string> expected = {
      "Couldn't load advert.dll",
      "Couldn't find address of _Startup",
      "Couldn't find address of _Paint",
      "Couldn't find address of _OnClick",
      "Couldn't find address of _SetCallback",
      "Couldn't find address of _SetNetworkCallback",
      "Couldn't find address of _SetAdRecordedCallback",
      "Couldn't find address of _SetBandwidthThrottle",
      "Couldn't find address of _SetMinimumAdDisplayTime",
      "Couldn't find address of _IsConnectOkay",
      "Couldn't find address of _RetryConnect",
      "Couldn't find address of _AdSetNetworkState",
      "Couldn't find address of _SetProxy",
      "Couldn't find address of _GetStatus",
      "Couldn't find address of _UseDefaultAd",
      "Couldn't find address of _Shutdown",
      "Couldn't find address of _debugTriggerEvent",
  };
  EXPECT_EQ(TestDialogs().Messages(), expected);
  for (const auto& shown : TestDialogs().History()) EXPECT_EQ(shown.title, "Assertion Failed") << shown.text;
  TestDialogs().Clear();

  image.Loaded();
  EXPECT_FALSE(image.StartAdLibrary());
  const QImage banner = image.grab().toImage();
  ASSERT_EQ(banner.size(), QSize(468, 60));
  for (int y = 0; y < banner.height(); ++y)
    for (int x = 0; x < banner.width(); ++x) ASSERT_EQ(banner.pixel(x, y), banner.pixel(0, 0)) << x << "," << y;

  int clicks = 0;
  image.OnClick = [&](QObject*) { ++clicks; };
  QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  image.SetNetworkIsUp(true);
  EXPECT_FALSE(image.NetworkIsUp());
  EXPECT_EQ(image.Status(), TAdStatusSet{});
  image.SetBounds(0, 0, 100, 50);
  EXPECT_EQ(image.Size(), TAdImageSize::ADS88x31);
  EXPECT_TRUE(TestDialogs().History().empty()) << "reported at construction only";
}
