#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "controls/About.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TestPlatform.h"

using Launch = testsupport::RecordingShell::Launch;

TEST(About, ShowsTheSameTextsEachTimeAndClosesWithOKOrEnter) {
  TAboutForm form;
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("About Kavo´s FTP Client"));
  EXPECT_EQ(form.size(), QSize(313, 214));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";

  const auto close = [&](bool byEnter) {
    QTimer::singleShot(0, &form, [&form, byEnter] {
      ASSERT_TRUE(form.isVisible());
      EXPECT_EQ(form.Label1->text(), QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta"));
      EXPECT_EQ(form.URLLabel1->text(), "www.kavo.example.com");
      if (byEnter)
        QTest::keyClick(&form, Qt::Key_Return);
      else
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    return form.exec();
  };
  EXPECT_EQ(close(true), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  form.Label1->setText("changed");
  EXPECT_EQ(close(false), QDialog::Accepted);
}

TEST(About, ShowsThePictureAndTheMakersLink) {
  TAboutForm form;
  ASSERT_FALSE(form.Image1->pixmap().isNull());
  EXPECT_EQ(form.Image1->pixmap().size(), QSize(132, 89));
  EXPECT_EQ(form.Image1->geometry(), QRect(90, 47, 132, 89));
  EXPECT_EQ(form.URLLabel1->pos(), QPoint(133, 144));
  EXPECT_EQ(form.URLLabel1->LabelType(), TLabelType::hmHTTP);
  EXPECT_TRUE(form.URLLabel1->font().underline());
  EXPECT_EQ(form.URLLabel1->FontColor(), QColor(Qt::blue));
  EXPECT_EQ(form.URLLabel1->font().pixelSize(), 11);
  EXPECT_EQ(form.Label1->font().pixelSize(), 13);
  EXPECT_TRUE(form.Label1->font().bold());
  EXPECT_TRUE(form.OKBtn->isDefault());

  form.URLLabel1->Click();
  EXPECT_EQ(TestShell().Launches(), (std::vector<Launch>{{Launch::Kind::Open, "http://www.kavo.example.com", {}}}));
}
