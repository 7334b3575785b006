// The transfer window's local list, and the rules of a drop that need no server:
// which drags are accepted, and which dropped entries join the target list.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "tests/support/FileText.h"
#include "tests/support/TestPlatform.h"
#include "tests/windows/SessionWindows.h"
#include "windows/Katalogstyrning.h"

using Lines = std::vector<std::string>;

namespace {

class LocalList : public SessionWindows {
 protected:
  Lines Names(const QTreeWidget* list) const {
    Lines names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names.push_back(RemoteName(list->topLevelItem(i)));
    return names;
  }
  // Returns the first item with that name, or null when none has it.
  QTreeWidgetItem* Item(const QTreeWidget* list, const std::string& name) const {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (RemoteName(list->topLevelItem(i)) == name) return list->topLevelItem(i);
    return nullptr;
  }
  void Put(const QString& relative, const std::string& bytes) const {
    // Parent folders are made first: "DATA/Deep/Report.PDF" makes DATA/Deep.
    QDir(driveC.path()).mkpath(QFileInfo(relative).path());
    WriteFileText(driveC.filePath(relative).toStdString(), bytes);
  }
  // A new start, which finds the folders written since.
  void Restart() {
    DestroyWindows();
    CreateWindows();
  }
};

// Counts the turns of the message loop: each turn delivers it once, and it posts itself again.
class TurnCounter : public QObject {
 public:
  // Posting in the constructor starts the chain; nothing counts until the loop next delivers it.
  TurnCounter() { Post(); }
  int turns = 0;

 protected:
  bool event(QEvent* e) override {
    // Other events take QObject's usual path.
    if (e->type() != QEvent::User) return QObject::event(e);
    ++turns;
    Post();
    return true;
  }

 private:
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

}  // namespace

TEST_F(LocalList, ShowsTheFilesOfTheSelectedFolderAsTheyAreOnDisk) {
  Put("Makefile", std::string(1234, 'm'));
  Put("readme.TXT", "r");
  Put("README.txt", "R");
  Put(".hidden", "");
  Put("sub/inner.txt", "i");
  Put("DATA/Deep/Report.PDF", std::string(70000, 'p'));
  Restart();
  EXPECT_EQ(Names(transfer->LocalListView).size(), 4u) << "the start shows the initial folder's files";
  const struct {
    const char* folder;
    Lines names;
  } cases[] = {{"C:\\", {".hidden", "Makefile", "README.txt", "readme.TXT"}},
               {"C:\\DATA\\DEEP\\", {"Report.PDF"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    transfer->LocalDirTree->OpenPath(c.folder);
    // Tree paths are upper-case, so DATA/Deep on disk is selected as C:\DATA\DEEP\.
    ASSERT_EQ(transfer->LocalDirTree->GetSelectedPath(), c.folder);
    EXPECT_EQ(Names(transfer->LocalListView), c.names) << "files only, hidden ones too, names as on disk";
  }
  const QTreeWidgetItem* report = Item(transfer->LocalListView, "Report.PDF");
  ASSERT_NE(report, nullptr);
  // Column 1 holds the size in bytes as a plain number, without grouping.
  EXPECT_EQ(report->text(1), "70000");
  const QDateTime written = QFileInfo(driveC.filePath("DATA/Deep/Report.PDF")).lastModified();
  const QLocale locale;
  // Column 2 holds the locale's short date, two spaces, then its short time.
  EXPECT_EQ(report->text(2), locale.toString(written.date(), QLocale::ShortFormat) + "  " +
                                 locale.toString(written.time(), QLocale::ShortFormat));
  EXPECT_FALSE(report->icon(0).isNull());
}

TEST_F(LocalList, AClickOnAColumnHeaderSortsByItEitherWay) {
  const struct {
    const char* name;
    int size;
    QDateTime written;
  } files[] = {{"a.txt", 1000, QDateTime(QDate(1999, 3, 14), QTime(12, 0))},
               {"B.txt", 30, QDateTime::currentDateTime().addDays(-2)},
               {"c.txt", 200, QDateTime(QDate(2010, 12, 25), QTime(8, 0))}};
  for (const auto& f : files) {
    Put(f.name, std::string(f.size, 'x'));
    QFile file(driveC.filePath(f.name));
    // setFileTime needs an open file, and it runs after Put so the write does not overwrite the
    // chosen time.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(f.written, QFileDevice::FileModificationTime));
  }
  transfer->LocalDirTree->OpenPath("C:\\");
  // Called directly so the list is filled again with the times just set.
  transfer->LocalDirTreeChange();
  ExpectSortedBothWays(transfer->LocalListView, 1, {"B.txt", "c.txt", "a.txt"});
  ExpectSortedBothWays(transfer->LocalListView, 2, {"a.txt", "c.txt", "B.txt"});
  ExpectSortedBothWays(transfer->LocalListView, 0, {"a.txt", "B.txt", "c.txt"});  // case aside
}

TEST_F(LocalList, AFolderOf45FilesLetsTheMessagesThroughTwice) {
  // Zero-padded names f00 to f44 keep the count exact.
  for (int i = 0; i < 45; ++i) Put(QString("f%1.txt").arg(i, 2, 10, QChar('0')), "x");
  TurnCounter counter;
  FillLocalList(transfer->LocalListView, transfer->LocalDirTree);
  // Nothing else runs the loop between the counter's creation and this check, so every counted
  // turn is one the fill made.
  EXPECT_EQ(counter.turns, 2);
  EXPECT_EQ(transfer->LocalListView->topLevelItemCount(), 45);
}

TEST_F(LocalList, AFillStartedWhileAnotherWaitsReplacesIt) {
  for (int i = 0; i < 30; ++i) Put(QString("a%1.txt").arg(i), "x");
  Put("DATA/only.txt", "o");
  Restart();
  // The user picks another folder while the first fill lets messages through.
  QTimer::singleShot(0, transfer.get(), [&] { transfer->LocalDirTree->OpenPath("C:\\DATA\\"); });
  FillLocalList(transfer->LocalListView, transfer->LocalDirTree);
  // Only DATA's file may remain: the older fill must not go on to add its 30 names.
  EXPECT_EQ(Names(transfer->LocalListView), Lines{"only.txt"});
}

TEST_F(LocalList, AFolderThatCannotBeReadLeavesTheListEmpty) {
  Put("a.txt", "a");
  Restart();
  ASSERT_EQ(transfer->LocalListView->topLevelItemCount(), 1);
  // The drive folder itself goes, so reading the selected folder fails.
  QDir(driveC.path()).removeRecursively();
  FillLocalList(transfer->LocalListView, transfer->LocalDirTree);
  EXPECT_EQ(transfer->LocalListView->topLevelItemCount(), 0);
}

TEST_F(LocalList, ADragIsAcceptedFromTheOtherListOnly) {
  const struct {
    QObject* sender;
    QObject* source;
    bool accepted;
  } cases[] = {{transfer->LocalListView, transfer->RemoteListView, true},
               {transfer->RemoteListView, transfer->LocalListView, true},
               {transfer->LocalListView, transfer->LocalListView, false},
               {transfer->RemoteListView, transfer->RemoteListView, false},
               {transfer->RemoteTreeView, transfer->LocalListView, false}};
  for (const auto& c : cases) {
    // accept starts opposite to the expected value, so the check proves the handler wrote it.
    bool accept = !c.accepted;
    transfer->RemoteListViewDragOver(c.sender, c.source, accept);
    EXPECT_EQ(accept, c.accepted) << c.sender->objectName().toStdString() << " from "
                                  << c.source->objectName().toStdString();
  }
}

TEST_F(LocalList, DroppedEntriesJoinTheTargetUnlessTheirExactNameIsThereOrARequestFailed) {
  const auto fill = [](QTreeWidget* list, const Lines& names) {
    list->clear();
    for (const std::string& name : names) list->addTopLevelItem(MakeListItem(name, "12", "1.1.2026  10:00", {}, std::nullopt));
  };
  const struct {
    std::uint16_t lastError;
    Lines shown;  // in the list's order: by name, case aside
  } cases[] = {{550, {"readme.txt"}}, {0, {"new.bin", "README.TXT", "readme.txt"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastError);
    fill(transfer->RemoteListView, {"README.TXT", "new.bin", "readme.txt", "unselected"});
    fill(transfer->LocalListView, {"readme.txt"});
    for (const char* name : {"README.TXT", "new.bin", "readme.txt"}) Item(transfer->RemoteListView, name)->setSelected(true);
    // Set before the copy, which reads it as the outcome of the transfer.
    state.LastErrorCode = c.lastError;
    transfer->CopyDroppedItems(transfer->RemoteListView, transfer->LocalListView);
    EXPECT_EQ(Names(transfer->LocalListView), c.shown);
  }
  const QTreeWidgetItem* copy = Item(transfer->LocalListView, "new.bin");
  ASSERT_NE(copy, nullptr);
  // The entry that joined keeps the source item's size and date text.
  EXPECT_EQ(copy->text(1), "12");
  EXPECT_EQ(copy->text(2), "1.1.2026  10:00");
}

TEST_F(LocalList, DoubleClicksAndTheButtonsThatOnlyTellOrOpen) {
  Put("setup.EXE", "program");
  Put("notes.txt", "text");
  Restart();
  // A double click opens the first selected local file; one on the remote list nothing.
  const struct {
    const char* name;
    testsupport::RecordingShell::Launch::Kind kind;
  } opened[] = {{"notes.txt", testsupport::RecordingShell::Launch::Kind::Open},
                {"setup.EXE", testsupport::RecordingShell::Launch::Kind::Run}};
  for (const auto& o : opened) {
    TestShell().Clear();
    transfer->LocalListView->clearSelection();
    Item(transfer->LocalListView, o.name)->setSelected(true);
    transfer->LocalListViewDblClick();
    ASSERT_EQ(TestShell().Launches().size(), 1u) << o.name;
    EXPECT_EQ(TestShell().Launches()[0].kind, o.kind);
    EXPECT_TRUE(QString::fromStdString(TestShell().Launches()[0].target).endsWith(o.name)) << o.name;
  }
  TestShell().Clear();
  transfer->LocalListView->clearSelection();
  transfer->LocalListViewDblClick();
  transfer->RemoteListViewDblClick();
  // With no selection the local double click launches nothing, and the remote one launches nothing
  // in any case.
  EXPECT_TRUE(TestShell().Launches().empty());

  // The maker's button opens the address the About window shows.
  transfer->SpeedButton2->click();
  ASSERT_EQ(TestShell().Launches().size(), 1u);
  EXPECT_EQ(TestShell().Launches()[0].target, "http://www.kavo.example.com");
  // These two buttons only show a hint, one message each.
  transfer->SpeedButton3->click();
  transfer->SpeedButton4->click();
  EXPECT_EQ(TestDialogs().Messages(), (Lines{"Drag and drop file.", "Drag and drop file."}));
}
