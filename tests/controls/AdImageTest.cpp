// The banner control with the real banner library beside the test program.
#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/AdImage.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPlatform.h"

namespace {

using enum TAdImageSize;

// Puts every pixel into a set and returns its size, so a plain fill gives 1 and a drawn banner
// gives many; the tests use this to tell a painted banner from an empty area.
int Colours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

}  // namespace

// A freshly built control must already have bound the banner library, with no dialog recorded by
// the test platform, and must hold its default property values before Loaded is called.
TEST(AdImage, StartsWithItsDefaultsAndTheLibraryBound) {
  TAdImage image;
  EXPECT_TRUE(TestDialogs().History().empty()) << "the library and all its entry points were found";
  EXPECT_TRUE(image.AutoLoad());
  EXPECT_EQ(image.ProgramID(), 0);
  EXPECT_EQ(image.Size(), ADS468x60);
  EXPECT_EQ(image.size(), QSize(468, 60));
  EXPECT_EQ(image.Options(), TAdOptionSet{});
  EXPECT_EQ(image.BandwidthThrottle(), 2147483647);
  EXPECT_EQ(image.MinimumAdDisplayTime(), 0);
  EXPECT_FALSE(image.NetworkIsUp()) << "not started";
  EXPECT_EQ(image.cursor().shape(), Qt::BitmapCursor) << "the program's hand pointer";
}

// Each row gives the requested width and height and the format SetBounds must choose. The origin
// is kept, but the size becomes the format's fixed pixel size. Pairs of rows such as 191/192,
// 266/267 and 345/346 sit on either side of a width where the chosen format changes.
TEST(AdImage, SetBoundsTakesTheFormatThatSuitsTheNewSize) {
  const struct {
    int width, height;
    TAdImageSize format;
    int formatWidth, formatHeight;
  } cases[] = {
      {100, 50, ADS88x31, 88, 31},      {120, 100, ADS120x90, 120, 90}, {130, 181, ADS125x125, 125, 125},
      {130, 182, ADS120x240, 120, 240}, {150, 500, ads150x40, 150, 40}, {500, 500, ADS468x60, 468, 60},
      {0, 0, ads50x200, 50, 200},       {59, 400, ads50x200, 50, 200},  {60, 10, ads70x70, 70, 70},
      {78, 10, ads70x70, 70, 70},       {79, 90, ADS88x31, 88, 31},     {103, 10, ADS88x31, 88, 31},
      {104, 74, ADS120x60, 120, 60},    {134, 75, ADS120x90, 120, 90},  {134, 107, ADS120x90, 120, 90},
      {134, 108, ADS125x125, 125, 125}, {135, 300, ads150x40, 150, 40}, {191, 10, ads150x40, 150, 40},
      {192, 10, ADS234x60, 234, 60},    {266, 10, ADS234x60, 234, 60},  {267, 10, ads300x50, 300, 50},
      {345, 10, ads300x50, 300, 50},    {346, 10, ADS392x72, 392, 72},  {429, 10, ADS392x72, 392, 72},
      {430, 10, ADS468x60, 468, 60},
  };
  // One control serves every case, so each case starts from the geometry the previous one left;
  // the result must depend only on the requested size.
  TAdImage image;
  for (const auto& c : cases) {
    image.SetBounds(7, 9, c.width, c.height);
    EXPECT_EQ(image.Size(), c.format) << c.width << " x " << c.height;
    EXPECT_EQ(image.geometry(), QRect(7, 9, c.formatWidth, c.formatHeight)) << c.width << " x " << c.height;
  }
}

// For each format, SetSize must give the format's pixel size at the same origin. Passing that size
// back through SetBounds must choose the same format, so the two mappings agree.
TEST(AdImage, EachSizeSnapsToItsPixelSizeAndKeepsItsFormat) {
  const struct {
    TAdImageSize format;
    int width, height;
  } cases[] = {{ads150x40, 150, 40}, {ADS468x60, 468, 60}, {ads300x50, 300, 50}, {ads70x70, 70, 70},
               {ads50x200, 50, 200}, {ADS392x72, 392, 72}, {ADS234x60, 234, 60}, {ADS125x125, 125, 125},
               {ADS120x90, 120, 90}, {ADS120x60, 120, 60}, {ADS88x31, 88, 31},   {ADS120x240, 120, 240}};
  TAdImage image;
  // Starting from 500 x 500 makes the first SetSize visibly change the geometry.
  image.SetBounds(30, 40, 500, 500);
  for (const auto& c : cases) {
    image.SetSize(c.format);
    EXPECT_EQ(image.geometry(), QRect(30, 40, c.width, c.height)) << static_cast<int>(c.format);
    image.SetBounds(30, 40, c.width, c.height);
    EXPECT_EQ(image.Size(), c.format) << "its own size leads back to it";
  }
}

// Options is read back as a bit mask. Setting adoAll reads back with the three named options as
// well, but setting those three does not read back as adoAll.
TEST(AdImage, OptionsReadBackAsTheirMask) {
  using enum TAdOption;
  TAdImage image;
  image.SetOptions({adoNoConnect, adoDelayedStartup});
  EXPECT_EQ(image.Options(), (TAdOptionSet{adoNoConnect, adoDelayedStartup}));
  image.SetOptions({adoAll});
  EXPECT_EQ(image.Options(), (TAdOptionSet{adoNoConnect, adoNoDialOnDemand, adoDelayedStartup, adoAll}));
  image.SetOptions({adoNoConnect, adoNoDialOnDemand, adoDelayedStartup});
  EXPECT_EQ(image.Options(), (TAdOptionSet{adoNoConnect, adoNoDialOnDemand, adoDelayedStartup}))
      << "the three bits are not all bits";
  image.SetOptions({});
  EXPECT_EQ(image.Options(), TAdOptionSet{});
}

// Program ID 202 and Loaded start the library, after which a grab shows a drawn banner. A left
// click inside the banner must raise OnClick once and change the picture.
TEST(AdImageWithLibrary, ShowsABannerAndAClickShowsTheNextOne) {
  TAdImage image;
  image.SetProgramID(202);
  image.Loaded();
  const QImage first = image.grab().toImage();
  EXPECT_GT(Colours(first), 20) << "text and shapes, not a plain area";

  int clicks = 0;
  image.OnClick = [&](QObject*) { ++clicks; };
  QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(clicks, 1);
  const QImage second = image.grab().toImage();
  EXPECT_GT(Colours(second), 20);
  EXPECT_NE(first, second);
}

// Steps through every format value from 0 up to ADS120x240, which the loop treats as the last one.
// Each banner must show more than 10 colours, and no corner may have the widget's background
// colour.
TEST(AdImageWithLibrary, FillsEveryFormat) {
  for (int format = 0; format <= static_cast<int>(ADS120x240); ++format) {
    TAdImage image;
    image.SetSize(static_cast<TAdImageSize>(format));
    image.Loaded();
    const QImage banner = image.grab().toImage();
    const QRgb background = image.palette().color(image.backgroundRole()).rgb();
    EXPECT_GT(Colours(banner), 10) << format;
    const int right = banner.width() - 1, bottom = banner.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
      EXPECT_NE(banner.pixel(corner), background) << format << ": drawn up to the edges";
  }
}

// Status stays empty until Loaded starts the library, then shows adiIdle. The network flag set on
// the control shows in Status as adiNetworkIsUp next to adiIdle.
TEST(AdImageWithLibrary, ReportsIdleAndTheNetworkStateItWasTold) {
  using enum TAdStatus;
  TAdImage image;
  EXPECT_EQ(image.Status(), TAdStatusSet{}) << "not started";
  image.Loaded();
  EXPECT_EQ(image.Status(), TAdStatusSet{adiIdle});
  EXPECT_FALSE(image.NetworkIsUp());
  image.SetNetworkIsUp(true);
  EXPECT_TRUE(image.NetworkIsUp());
  EXPECT_EQ(image.Status(), (TAdStatusSet{adiIdle, adiNetworkIsUp}));
  image.SetNetworkIsUp(false);
  EXPECT_FALSE(image.NetworkIsUp());
}

// Loaded runs with a 60-second display time, so the first banner stays put while it is grabbed.
// Lowering the time to 250 ms then lets rotation move on. The test passes once at least one banner
// was counted and the picture differs from the first.
TEST(AdImageWithLibrary, MovesOnAfterTheDisplayTimeAndCountsTheBannerShown) {
  TAdImage image;
  image.SetMinimumAdDisplayTime(60000);
  image.Loaded();
  const QImage first = image.grab().toImage();
  int counted = 0;
  image.OnAdCounted = [&](QObject* sender) {
    EXPECT_EQ(sender, &image);
    if (++counted == 1) image.SetMinimumAdDisplayTime(60000);  // stay on the next one
  };
  // Long enough that the handler stops the rotation before it comes round again.
  image.SetMinimumAdDisplayTime(250);
  EXPECT_TRUE(peers::WaitUntil([&] { return counted > 0 && image.grab().toImage() != first; }));
}
