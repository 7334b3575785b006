#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/urllabel.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TestPlatform.h"

using Launch = testsupport::RecordingShell::Launch;
using enum TLabelType;

namespace {

void Enter(TURLLabel& label) {
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&label, &enter);
}

void Leave(TURLLabel& label) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&label, &leave);
}

const QColor kBlue(0, 0, 255), kRed(255, 0, 0);

}  // namespace

TEST(URLLabel, StartsAsAnUnderlinedBlueWebLinkWithTheHandPointer) {
  TURLLabel label;
  EXPECT_EQ(label.LabelType(), hmHTTP);
  EXPECT_EQ(label.URLColStd(), kBlue);
  EXPECT_EQ(label.URLColPre(), kRed);
  EXPECT_FALSE(label.AllowDown());
  EXPECT_FALSE(label.Effect98());
  EXPECT_EQ(label.FontColor(), kBlue);
  EXPECT_TRUE(label.font().underline());
  ASSERT_EQ(label.cursor().shape(), Qt::BitmapCursor) << "the URLHAND cursor";
  EXPECT_EQ(label.cursor().pixmap().size(), QSize(32, 32));
}

TEST(URLLabel, AClickOpensTheAddressMadeFromItsText) {
  const struct {
    TLabelType type;
    const char* text;
    std::vector<Launch> launches;
  } cases[] = {
      {hmHTTP, "www.kavo.example.com", {{Launch::Kind::Open, "http://www.kavo.example.com", {}}}},
      {hmFTP, "ftp.example.com/pub", {{Launch::Kind::Open, "ftp://ftp.example.com/pub", {}}}},
      {hmMAIL, "kavo@example.com", {{Launch::Kind::Open, "mailto:kavo@example.com", {}}}},
      {hmCUSTOM, "www.example.com", {}},
  };
  for (const auto& c : cases) {
    TestShell().Clear();
    TURLLabel label;
    label.setText(c.text);
    label.SetLabelType(c.type);
    int clicks = 0;
    label.OnClick = [&](QObject* sender) {
      EXPECT_EQ(sender, &label);
      EXPECT_TRUE(TestShell().Launches().empty()) << "OnClick comes first";
      ++clicks;
    };
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1) << c.text;
    EXPECT_EQ(TestShell().Launches(), c.launches) << c.text;
  }
}

TEST(URLLabel, AFailedLaunchIsIgnoredAndOnlyALeftClickInsideCounts) {
  TURLLabel label;
  label.setText("www.example.com");
  label.resize(100, 20);
  TestShell().SetResult(false);
  label.Click();
  EXPECT_EQ(TestShell().Launches().size(), 1u);
  EXPECT_TRUE(TestDialogs().History().empty());

  QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(300, 2));
  EXPECT_EQ(TestShell().Launches().size(), 1u);
}

TEST(URLLabel, UnderlinedUnlessCustomOrHoverStyle) {
  const struct {
    TLabelType type;
    bool effect98;
    bool underlined;
  } cases[] = {{hmHTTP, false, true}, {hmMAIL, false, true}, {hmFTP, false, true}, {hmCUSTOM, false, false},
               {hmHTTP, true, false}, {hmMAIL, true, false}, {hmFTP, true, false}, {hmCUSTOM, true, false}};
  for (const auto& c : cases) {
    TURLLabel label;
    label.SetLabelType(c.type);
    label.SetEffect98(c.effect98);
    EXPECT_EQ(label.font().underline(), c.underlined) << static_cast<int>(c.type) << " " << c.effect98;
    label.SetEffect98(!c.effect98);
    label.SetEffect98(c.effect98);
    EXPECT_EQ(label.font().underline(), c.underlined) << "assigning again";
  }
}

TEST(URLLabel, HoverStyleUnderlinesInThePressedColourUnderTheMouse) {
  TURLLabel label;
  label.SetEffect98(true);
  EXPECT_FALSE(label.font().underline());
  Enter(label);
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.FontColor(), kRed);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.FontColor(), kRed) << "still under the mouse";
  Leave(label);
  EXPECT_FALSE(label.font().underline());
  EXPECT_EQ(label.FontColor(), kBlue);

  label.SetLabelType(hmCUSTOM);
  Enter(label);
  EXPECT_FALSE(label.font().underline()) << "a custom label is never underlined";
  EXPECT_EQ(label.FontColor(), kRed);
  Leave(label);
  EXPECT_EQ(label.FontColor(), kBlue);

  label.SetEffect98(false);
  label.SetLabelType(hmHTTP);
  Enter(label);
  EXPECT_EQ(label.FontColor(), kBlue) << "no hover effect without Effect98";
  EXPECT_TRUE(label.font().underline());
  Leave(label);
  EXPECT_TRUE(label.font().underline());
}

TEST(URLLabel, PressingMovesItDownAndReleasingBack) {
  TestShell().SetResult(false);
  TURLLabel label;
  label.SetAllowDown(true);
  label.move(20, 30);
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 31));
  EXPECT_EQ(label.FontColor(), kRed);
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 30));
  EXPECT_EQ(label.FontColor(), kBlue);

  QTest::mousePress(&label, Qt::RightButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 30));
  EXPECT_EQ(label.FontColor(), kBlue) << "the right button neither moves nor recolours";
  QTest::mouseRelease(&label, Qt::RightButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 30));

  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, 1));
  label.SetAllowDown(false);
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 30)) << "back where it was pressed";
  label.SetAllowDown(true);
  label.SetAllowDown(false);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.pos(), QPoint(20, 30)) << "without AllowDown it stays";
}

TEST(URLLabel, AFontsColourBecomesTheLinkColour) {
  TURLLabel label;
  QFont font("Serif");
  font.setPixelSize(20);
  const QColor green(0, 128, 0);
  label.SetFont(font, green);
  EXPECT_EQ(label.URLColStd(), green);
  EXPECT_EQ(label.FontColor(), green);
  EXPECT_EQ(label.font().pixelSize(), 20);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.FontColor(), green) << "back to the link colour after a press";

  label.SetURLColStd(kRed);
  EXPECT_EQ(label.FontColor(), kRed);
  label.SetURLColPre(Qt::yellow);
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.FontColor(), QColor(Qt::yellow));
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(label.FontColor(), kRed);
}
