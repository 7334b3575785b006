#include "windows/Transferunit.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>

#include "controls/About.h"
#include "controls/CentreOnScreen.h"
#include "controls/HandCursor.h"
#include "controls/PixelFont.h"
#include "platform/AnsiText.h"
#include "platform/RunGuarded.h"
#include "platform/TempPath.h"
#include "resources/Resources.h"
#include "session/RemoteListing.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"

using controls::PixelFont;

namespace {

constexpr int kTreeImageSize = 16;

// The 16 x 16 pictures of a strip, olive being transparent.
std::vector<QPixmap> LoadImageStrip(const QString& resource) {
  const QPixmap strip(resource);
  std::vector<QPixmap> pictures;
  for (int left = 0; left + kTreeImageSize <= strip.width(); left += kTreeImageSize) {
    QPixmap picture = strip.copy(left, 0, kTreeImageSize, kTreeImageSize);
    picture.setMask(picture.createMaskFromColor(QColor(0x80, 0x80, 0x00)));
    pictures.push_back(picture);
  }
  return pictures;
}

platform::HIMAGELIST SystemImageList(platform::UINT sizeFlag) {
  platform::SHFILEINFOA info;
  return reinterpret_cast<platform::HIMAGELIST>(
      platform::SHGetFileInfoA("", 0, &info, sizeof info, platform::SHGFI_SYSICONINDEX | sizeFlag));
}

}  // namespace

TTransferForm::TTransferForm(session::SessionState& State, QWidget* AOwner) : QMainWindow(AOwner), FState(State) {
  resources::Init();
  setupUi(this);
  SetUpControls();
  FormCreate();
  FileActions = new transfer::TFileActions(*this);
}

void TTransferForm::SetUpControls() {
  setFont(PixelFont("Times New Roman", 12));

  QPalette bar = LeftBar->palette();
  bar.setColor(QPalette::Window, bar.color(QPalette::Highlight));
  LeftBar->setPalette(bar);
  for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6}) {
    button->setFont(PixelFont("Times New Roman", 12, controls::Bold));
    QPalette yellow = button->palette();
    yellow.setColor(QPalette::ButtonText, Qt::yellow);
    button->setPalette(yellow);
  }

  for (QLabel* label : {Label1, Label2}) {
    label->setFont(PixelFont("Courier New", 21, controls::Bold | controls::Italic));
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    label->setPalette(navy);
  }

  for (QTreeWidget* list : {RemoteListView, LocalListView}) {
    list->setFont(PixelFont("Arial", 12));
    // Size and date keep their widths; the name takes what the list has to spare.
    list->header()->resizeSection(0, 350);
    list->header()->resizeSection(1, 130);
    list->header()->resizeSection(2, 140);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Sorted by name at first; a click on a header sorts by its column, a
    // second one the other way round.
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
  }
  RemoteTreeView->sortByColumn(0, Qt::AscendingOrder);
  connect(RemoteTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!current) return;
    const QPersistentModelIndex selected = RemoteTreeView->indexFromItem(current);
    platform::RunGuarded([&] { RemoteTreeViewChange(current); });
    // Opened when selected, showing the subfolders its listing found.
    if (selected.isValid()) RemoteTreeView->expand(selected);
  });

  // The two halves: 248 pixels above, the rest below; 185 pixels for each tree.
  Splitter2->setSizes({248, 10000});
  Splitter1->setSizes({185, 10000});
  Splitter3->setSizes({185, 10000});
  Splitter2->setStretchFactor(0, 0);
  Splitter2->setStretchFactor(1, 1);
  for (QSplitter* halves : {Splitter1, Splitter3}) {
    halves->setStretchFactor(0, 0);
    halves->setStretchFactor(1, 1);
  }

  LocalDirTree->SetReadOnStart(true);
  LocalDirTree->SetDirTypes({TDirType::dtNormal, TDirType::dtAll});
  LocalDirTree->SetGoBelowRecycleBin(false);
  LocalDirTree->SetFastLoad(false);
  LocalDirTree->SetInitialDirectory("c:\\");
  LocalDirTree->SetDriveTypes({TDriveType::drtUnknown, TDriveType::drtRemovable, TDriveType::drtFixed,
                               TDriveType::drtRemote, TDriveType::drtCDRom, TDriveType::drtRamDisk});
  LocalDirTree->SetShowShareOverlay(false);
  // Drops of the remote tree's folders; the window takes them before the tree's own event (FolderDrops.cpp).
  LocalDirTree->SetAcceptDropFiles(true);
  LocalDirTree->Loaded();

  AdImage1->SetAutoLoad(true);
  AdImage1->SetOptions({});
  AdImage1->SetProgramID(202);
  AdImage1->SetBandwidthThrottle(2147483647);
  AdImage1->SetMinimumAdDisplayTime(0);
  AdImage1->SetNetworkIsUp(false);
  AdImage1->SetSize(TAdImageSize::ADS468x60);
  AdImage1->setCursor(controls::HandPointer());
  AdImage1->Loaded();

  RadioGroup1->SetItems({"Binary", "Text"});

  // The classic bar, drawn with plain rectangles: a transfer moves it once per
  // per cent, and the default style strokes antialiased outlines and fills
  // gradients on every move, a quarter of a fast download's time.
  if (QStyle* blocks = QStyleFactory::create("Windows")) {
    blocks->setParent(ProgressBar1);
    ProgressBar1->setStyle(blocks);
  }

  StatusBar1->AddPanel("Status:", 100);
  StatusBar1->AddPanel("", 280);
  StatusBar1->AddPanel("Last Error:", 80);
  StatusBar1->AddPanel("", 50);

  Timer1.setInterval(300);
  BindHandlers();
}

void TTransferForm::BindHandlers() {
  const auto bind = [this](QToolButton* button, void (TTransferForm::*handler)()) {
    connect(button, &QToolButton::clicked, this, [this, handler] { platform::RunGuarded([&] { (this->*handler)(); }); });
  };
  bind(SpeedButton1, &TTransferForm::SpeedButton1Click);
  bind(SpeedButton2, &TTransferForm::SpeedButton2Click);
  bind(SpeedButton3, &TTransferForm::SpeedButton3Click);
  bind(SpeedButton4, &TTransferForm::SpeedButton4Click);
  bind(SpeedButton5, &TTransferForm::SpeedButton5Click);
  bind(SpeedButton6, &TTransferForm::SpeedButton6Click);
  // A menu's entry runs once the menu's own handling of the click or key has returned.
  connect(Exit1, &QAction::triggered, this, [this] { platform::RunGuardedLater(this, [this] { Exit1Click(); }); });
  connect(About1, &QAction::triggered, this, [this] { platform::RunGuardedLater(this, [this] { About1Click(); }); });
  connect(&Timer1, &QTimer::timeout, this, [this] { platform::RunGuarded([this] { Timer1Timer(); }); });
  // A folder clicked while the session is gone: the user hears of it, once
  // the click is over (connecting again empties the tree it came from).
  connect(
      RemoteTreeView, &QTreeWidget::itemPressed, this,
      [this] {
        if (!FState.ListingActive) platform::RunGuarded([this] { SessionAvailable(); });
      },
      Qt::QueuedConnection);
  LocalDirTree->OnChange = [this](QObject*, QTreeWidgetItem*) { LocalDirTreeChange(); };
  // The tree selected its initial folder before anyone listened.
  LocalDirTreeChange();
  connect(LocalListView, &QTreeWidget::itemDoubleClicked, this,
          [this] { platform::RunGuarded([this] { LocalListViewDblClick(); }); });
  // Opening a link waits for the server: it runs once the click's own handling has returned.
  connect(RemoteListView, &QTreeWidget::itemDoubleClicked, this,
          [this] { platform::RunGuardedLater(this, [this] { RemoteListViewDblClick(); }); });
  for (TFileListView* list : {RemoteListView, LocalListView}) {
    list->OnDragOver = [this](QObject* Sender, QObject* Source, bool& Accept) {
      RemoteListViewDragOver(Sender, Source, Accept);
    };
    list->OnDragDrop = [this](QObject* Sender, QObject* Source) { RemoteListViewDragDrop(Sender, Source); };
  }
  RemoteListView->OnFilesDropped = [this](QObject*, const std::vector<std::string>& Files) {
    RemoteListViewFilesDropped(Files);
  };
  SetUpTreeDrags();
}

void TTransferForm::FormCreate() {
  // The system's icon lists, shared.
  ImageListLarge = SystemImageList(platform::SHGFI_LARGEICON);
  ImageListSmall = SystemImageList(platform::SHGFI_SMALLICON);
  // The command line, as one text.
  const auto argument = [this](std::size_t i) {
    return i < FState.CommandLine.size() ? FState.CommandLine[i] : std::string();
  };
  Edit2->setText(platform::FromAnsi(argument(0) + " " + argument(1)));
  FState.ListingActive = false;
  // The remote tree's folder and file pictures.
  TreeImageList = LoadImageStrip(":/SmallImages");
  // Both lists show icons of the small icon list, and several files go in one drag.
  for (QTreeWidget* list : {RemoteListView, LocalListView}) {
    list->setIconSize(QSize(16, 16));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  // Binary transfers unless the user chooses text.
  RadioGroup1->SetItemIndex(0);
  // The folder of the listing file.
  char buffer[256] = {};
  const platform::DWORD length = platform::GetTempPathA(255, buffer);
  FState.TempDir = length > 0 && length < 255 ? std::string(buffer, length) : std::string();
}

void TTransferForm::showEvent(QShowEvent* event) {
  // Centred when shown, not when restored from the task bar.
  if (!event->spontaneous()) {
    controls::CentreOnScreen(*this);
    platform::RunGuarded([this] { FormShow(); });
  }
  QMainWindow::showEvent(event);
}

void TTransferForm::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program, as Exit does.
  platform::RunGuarded([this] { Terminate(); });
  QMainWindow::closeEvent(event);
}

void TTransferForm::SetLoginForm(TForm1* Form) { Form1 = Form; }

TForm1* TTransferForm::LoginForm() const { return Form1; }

void TTransferForm::SetAboutForm(TAboutForm* Form) { AboutForm = Form; }

bool TTransferForm::ParseDirEntry(std::string_view line) { return session::ParseDirEntry(FState, line); }

void TTransferForm::RemoteTreeViewChange(QTreeWidgetItem* Node) {
  const QPointer<TTransferForm> self(this);
  while (Node) {
    if (!FState.Connected || FState.ListingActive || !Form1) return;
    FState.LastErrorCode = 0;
    // A root that was just added is listed by whoever added it.
    const bool onlyTheRoot =
        RemoteTreeView->topLevelItemCount() == 1 && RemoteTreeView->topLevelItem(0)->childCount() == 0;
    if (onlyTheRoot && !WasListed(Node)) return;
    const QPersistentModelIndex listed = RemoteTreeView->indexFromItem(Node);
    ChangeDirAndList(*this, *Form1->Session, RemotePathOf(Node), Node);
    // A folder chosen while the listing waited could not be listed then: it
    // is now, so that the list shows the folder the tree highlights.
    if (!self) return;
    Node = RemoteTreeView->currentItem();
    if (Node && RemoteTreeView->indexFromItem(Node) == listed) return;
  }
}

void TTransferForm::BringToFront() {
  raise();
  activateWindow();
}

void TTransferForm::AddLog(const std::string& line) { Memo1->appendPlainText(platform::FromAnsi(line)); }

void TTransferForm::ShowProgressText(const std::string& text) {
  ProgressBar1->setFormat(platform::FromAnsi(text));
  ProgressBar1->setTextVisible(!text.empty());
}

void TTransferForm::ClearRemoteViews() {
  RemoteTreeView->clear();
  FState.RemoteRoot = nullptr;
  RemoteListView->clear();
}
