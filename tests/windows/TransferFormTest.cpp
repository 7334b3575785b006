// The transfer window as it is created: its controls, their settings and the
// creation steps.

#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/ScopedEnv.h"
#include "windows/Transferunit.h"

namespace {

// Each test gets a fresh session state and a temporary folder that XDG_RUNTIME_DIR names while the
// test runs; runtimeDir is declared after temp, so temp's folder already exists when its path is
// read.
class TransferWindow : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  testsupport::ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", temp.path().toStdString()};
  session::SessionState state;
};

// Reads the header captions column by column into one QStringList, so a list's columns can be
// compared in a single check.
QStringList Headers(const QTreeWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->columnCount(); ++i) texts << list->headerItem()->text(i);
  return texts;
}

}  // namespace

// The command line and ListingActive are set before construction because the constructor uses
// them: Edit2 must end up holding the joined arguments and ListingActive must end up false.
TEST_F(TransferWindow, HasEveryControlWithItsSettings) {
  state.CommandLine = {"ftp://host/file.txt", "C:\\file.txt"};
  state.ListingActive = true;
  TTransferForm form(state);

  EXPECT_EQ(form.windowTitle(), "Transfer Files");
  EXPECT_EQ(form.font().family(), "Times New Roman");
  EXPECT_EQ(form.font().pixelSize(), 12);
  const QList<QAction*> menus = form.menuBar()->actions();
  // ASSERT rather than EXPECT, because menus[0] and menus[1] below would index past the end of a
  // shorter list.
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "File");
  EXPECT_EQ(menus[0]->menu()->actions().value(0), form.Exit1);
  EXPECT_EQ(form.Exit1->text(), "Exit");
  EXPECT_EQ(menus[1]->text(), "Help");
  EXPECT_EQ(menus[1]->menu()->actions().value(0), form.About1);
  EXPECT_EQ(form.About1->text(), "About");

  // The left bar: two logos, six flat buttons with pictures above their captions.
  EXPECT_EQ(form.LeftBar->width(), 76);
  EXPECT_FALSE(form.Image1->pixmap().isNull());
  EXPECT_FALSE(form.Image2->pixmap().isNull());
  // Each row gives a left-bar button, its caption, its y inside its parent and its tooltip, where
  // an empty tip means none.
  const struct {
    QToolButton* button;
    const char* caption;
    int top;
    const char* tip;
  } buttons[] = {{form.SpeedButton2, "Kavo´s", 145, ""},
                 {form.SpeedButton4, "Upload", 221, ""},
                 {form.SpeedButton3, "Download", 262, ""},
                 {form.SpeedButton6, "New", 329, "New Connection"},
                 {form.SpeedButton1, "Abort", 403, "Abort transfer"},
                 {form.SpeedButton5, "Exit", 452, ""}};
  for (const auto& b : buttons) {
    // Tags each failure with the caption, since the same checks run for all six buttons.
    SCOPED_TRACE(b.caption);
    // The first caption holds a character outside ASCII, so the literal's UTF-8 bytes are decoded
    // before the comparison.
    EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
    EXPECT_EQ(b.button->y(), b.top);
    // SpeedButton2 is narrower than the others, 46 against 57; its height is checked after the
    // loop.
    EXPECT_EQ(b.button->width(), b.button == form.SpeedButton2 ? 46 : 57);
    EXPECT_TRUE(b.button->autoRaise());
    EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(b.button->icon().isNull());
    EXPECT_TRUE(b.button->font().bold());
    EXPECT_EQ(b.button->palette().color(QPalette::ButtonText), QColor(Qt::yellow));
    EXPECT_EQ(b.button->toolTip(), b.tip);
  }
  EXPECT_EQ(form.SpeedButton2->height(), 49);
  // Its tooltip is empty in the table above, so this text is reachable only through the accessible
  // description.
  EXPECT_EQ(form.SpeedButton2->accessibleDescription(), "About Kavo") << "kept, not shown";

  // The views.
  EXPECT_EQ(form.Label1->text(), "Remote");
  EXPECT_EQ(form.Label2->text(), "Local");
  EXPECT_EQ(form.Label1->font().family(), "Courier New");
  EXPECT_EQ(form.Label1->font().pixelSize(), 21);
  EXPECT_TRUE(form.Label1->font().bold() && form.Label1->font().italic());
  EXPECT_EQ(form.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  for (QTreeWidget* list : {form.RemoteListView, form.LocalListView}) {
    EXPECT_EQ(Headers(list), (QStringList{"Name", "Size", "Modified"}));
    // Only columns 1 and 2 have fixed widths; column 0 follows the viewport and is checked in
    // TheListsNameColumnTakesTheSpareWidth.
    EXPECT_EQ(list->header()->sectionSize(1), 130);
    EXPECT_EQ(list->header()->sectionSize(2), 140);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->dragEnabled());
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_EQ(list->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(list->font().family(), "Arial");
  }
  EXPECT_EQ(form.RemoteTreeView->indentation(), 19);
  EXPECT_TRUE(form.RemoteTreeView->isSortingEnabled());
  // The tree starts empty, so a host node with one child is built just to see that selecting a
  // node expands it; the tree is cleared again afterwards.
  auto* host = new QTreeWidgetItem(form.RemoteTreeView, {"host"});
  new QTreeWidgetItem(host, {"pub"});
  form.RemoteTreeView->setCurrentItem(host);
  EXPECT_TRUE(host->isExpanded()) << "a selected folder opens";
  form.RemoteTreeView->clear();

  EXPECT_TRUE(form.LocalDirTree->ReadOnStart());
  EXPECT_EQ(form.LocalDirTree->DirTypes(), (TDirTypes{TDirType::dtNormal, TDirType::dtAll}));
  EXPECT_FALSE(form.LocalDirTree->GoBelowRecycleBin());
  EXPECT_FALSE(form.LocalDirTree->FastLoad());
  // The initial directory keeps its drive-letter form even though the tests map drive C: to a
  // temporary folder.
  EXPECT_EQ(form.LocalDirTree->InitialDirectory(), "c:\\");
  EXPECT_EQ(form.LocalDirTree->DriveTypes(),
            (TDriveTypes{TDriveType::drtUnknown, TDriveType::drtRemovable, TDriveType::drtFixed, TDriveType::drtRemote,
                         TDriveType::drtCDRom, TDriveType::drtRamDisk}));
  EXPECT_FALSE(form.LocalDirTree->ShowShareOverlay());
  EXPECT_FALSE(form.LocalDirTree->AcceptDropFiles());

  // The bottom strip.
  EXPECT_EQ(form.Memo1->toPlainText(), "Memo1");
  EXPECT_EQ(form.Memo1->width(), 464);
  EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // The ad image's left edge, 464, equals Memo1's width, so the two touch without overlapping.
  EXPECT_EQ(form.AdImage1->geometry(), QRect(464, 8, 468, 60));
  EXPECT_EQ(form.AdImage1->ProgramID(), 202);
  EXPECT_TRUE(form.AdImage1->AutoLoad());
  EXPECT_TRUE(form.AdImage1->Options().Empty());
  // 2147483647 is the largest 32-bit int.
  EXPECT_EQ(form.AdImage1->BandwidthThrottle(), 2147483647);
  EXPECT_EQ(form.AdImage1->MinimumAdDisplayTime(), 0);
  EXPECT_EQ(form.AdImage1->Size(), TAdImageSize::ADS468x60);
  // BitmapCursor means a custom pixmap cursor rather than one of Qt's built-in shapes.
  EXPECT_EQ(form.AdImage1->cursor().shape(), Qt::BitmapCursor) << "the hand";
  EXPECT_EQ(form.ProgressBar1->minimum(), 0);
  EXPECT_EQ(form.ProgressBar1->maximum(), 100);
  EXPECT_EQ(form.ProgressBar1->height(), 20);
  // ASSERT because PanelText(2) must not read past a shorter panel list; panels 1 and 3 are left
  // for the run's status and the last error text, as TransferQueueTest reads them.
  ASSERT_EQ(form.StatusBar1->PanelCount(), 4);
  EXPECT_EQ(form.StatusBar1->PanelText(0), "Status:");
  EXPECT_EQ(form.StatusBar1->PanelText(2), "Last Error:");
  EXPECT_EQ(form.RadioGroup1->title(), "RadioGroup1");
  EXPECT_EQ(form.RadioGroup1->Items(), (QStringList{"Binary", "Text"}));
  EXPECT_EQ(form.RadioGroup1->size(), QSize(81, 88));
  // isVisibleTo checks the hidden flag relative to the form, so it holds although this form is
  // never shown.
  EXPECT_FALSE(form.Edit1->isVisibleTo(&form));
  EXPECT_FALSE(form.Edit2->isVisibleTo(&form));
  // Construction sets the 300 ms interval but does not start the timer.
  EXPECT_EQ(form.Timer1.interval(), 300);
  EXPECT_FALSE(form.Timer1.isActive());

  // The creation steps.
  EXPECT_NE(form.ImageListSmall, nullptr);
  EXPECT_NE(form.ImageListLarge, nullptr);
  EXPECT_EQ(form.ImageListSmall->IconSize(), 16);
  EXPECT_EQ(form.ImageListLarge->IconSize(), 32);
  EXPECT_EQ(form.Edit2->text(), "ftp://host/file.txt C:\\file.txt");
  EXPECT_FALSE(state.ListingActive);
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 0);
  // TempDir is XDG_RUNTIME_DIR's folder plus "/KavosFTP-tmp\\": with temp at /tmp/abc it reads
  // "/tmp/abc/KavosFTP-tmp\\".
  EXPECT_EQ(state.TempDir, temp.path().toStdString() + "/KavosFTP-tmp\\");
}

TEST_F(TransferWindow, TheTreePicturesAreSixWithOliveTransparent) {
  TTransferForm form(state);
  // ASSERT first so that a wrong count stops the test before the loop inspects the pictures.
  ASSERT_EQ(form.TreeImageList.size(), 6u);
  for (const QPixmap& picture : form.TreeImageList) {
    EXPECT_EQ(picture.size(), QSize(16, 16));
    // Converted to ARGB32 so that qAlpha reads a real alpha channel whatever format the pixmap is
    // stored in.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0) << "the corner is olive, so clear";
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255) << "the middle is drawn";
  }
}

TEST_F(TransferWindow, TheLayoutKeepsItsHeightsWhenResized) {
  TTransferForm form(state);
  // Shown so the window is placed and laid out; the check below allows one pixel between its
  // frame's centre and the centre of the screen's free area.
  form.show();
  const QPoint centre = form.screen()->availableGeometry().center();
  EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 1);
  // The design size and a larger one: the fixed heights and widths must stay put while the extra
  // space goes elsewhere.
  for (const QSize size : {QSize(931, 649), QSize(1200, 800)}) {
    form.resize(size);
    // Lets the resize's queued layout events run before any size is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Splitter2->sizes().value(0), 248);
    EXPECT_EQ(form.Splitter1->sizes().value(0), 185);
    EXPECT_EQ(form.Splitter3->sizes().value(0), 185);
    EXPECT_EQ(form.Panel3->height(), 74);
    EXPECT_EQ(form.StatusBar1->height(), 19);
    EXPECT_EQ(form.StatusBar1->PanelWidth(1), 280);
    EXPECT_EQ(form.LeftBar->height(), form.Splitter2->height());
  }
}

TEST_F(TransferWindow, TheListsNameColumnTakesTheSpareWidth) {
  TTransferForm form(state);
  form.show();
  for (const QSize size : {QSize(931, 649), QSize(1280, 1024), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    form.resize(size);
    QCoreApplication::processEvents();
    for (QTreeWidget* list : {form.RemoteListView, form.LocalListView}) {
      EXPECT_EQ(list->header()->sectionSize(1), 130);
      EXPECT_EQ(list->header()->sectionSize(2), 140);
      // The name column takes the viewport minus the 130 + 140 of the fixed columns: a viewport
      // 650 wide gives 380, with no strip left empty.
      EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width() - 270) << "nothing left empty";
      EXPECT_GE(list->header()->sectionSize(0), 350);
    }
  }
}

TEST_F(TransferWindow, TheTypeChoiceCoversNoOtherControl) {
  TTransferForm form(state);
  form.show();
  QCoreApplication::processEvents();
  // Maps each widget's origin into form coordinates, so widgets with different parents can be
  // compared in one coordinate system.
  const auto place = [&](const QWidget* widget) { return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()); };
  const QRect choice = place(form.RadioGroup1);
  EXPECT_EQ(choice.size(), QSize(81, 88));
  // The list is typed explicitly because the braced pointers are of different widget types, from
  // which no single element type would be deduced.
  for (const QWidget* other : std::initializer_list<const QWidget*>{
           form.LocalDirTree, form.LocalListView, form.RemoteTreeView, form.RemoteListView, form.Label1, form.Label2,
           form.LeftBar, form.Memo1, form.AdImage1, form.ProgressBar1, form.StatusBar1}) {
    SCOPED_TRACE(other->objectName().toStdString());
    EXPECT_FALSE(choice.intersects(place(other)));
  }
}
