// The file actions on the local side: rename, delete to the trash of the
// test's own home, new folder, refresh, open and upload, from the keys and the
// context menu.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>

#include "FileActionsFixture.h"
#include "controls/DirTree.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestPlatform.h"

namespace {

// Three files on C:, with HOME and XDG_DATA_HOME pointed at a temporary folder, so deletes land in
// a trash belonging to this test.
class LocalActions : public FileActionsWindows {
 protected:
  void SetUp() override {
    // Each file holds its own name, so reading a file afterwards tells which one ended up where.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFileText(driveC.filePath(name).toStdString(), name);
    transfer->LocalDirTree->OpenPath("C:\\");
    // Written after the window showed the folder: F5 reads it again.
    QTest::keyClick(transfer->LocalListView, Qt::Key_F5);
    ASSERT_EQ(LocalFiles(), (Lines{"a.txt", "b.txt", "c.txt"}));
  }
  Lines LocalFiles() const {
    Lines names;
    for (int i = 0; i < transfer->LocalListView->topLevelItemCount(); ++i)
      names.push_back(RemoteName(transfer->LocalListView->topLevelItem(i)));
    return names;
  }
  void SelectFiles(const Lines& names) { FileActionsWindows::SelectFiles(transfer->LocalListView, names); }
  Lines EnabledEntries() const { return FileActionsWindows::EnabledEntries(transfer->LocalListView); }
  // The names of the files in the home's trash.
  Lines Trashed() const {
    Lines names;
    // data/Trash/files under the XDG_DATA_HOME set below is where the trashed files themselves are
    // expected. Only plain files are listed, in entryList's default order by name.
    for (const QString& name : QDir(home.filePath("data/Trash/files")).entryList(QDir::Files)) names.push_back(name.toStdString());
    return names;
  }
  // Declared before the two variables, so the folder exists when they point at it. Members are
  // destroyed in reverse order, so the variables are restored before the folder is removed.
  QTemporaryDir home;
  testsupport::ScopedEnv homeVar{"HOME", home.path().toStdString()};
  testsupport::ScopedEnv dataHome{"XDG_DATA_HOME", home.filePath("data").toStdString()};
};

}  // namespace

TEST_F(LocalActions, FilesAreRenamedAndDeletedToTheTrash) {
  SelectFiles({"b.txt"});
  // The queued text answers the name prompt that F2 opens.
  TestDialogs().QueueInput("b renamed.txt");
  QTest::keyClick(transfer->LocalListView, Qt::Key_F2);
  EXPECT_EQ(ReadFileText(driveC.filePath("b renamed.txt").toStdString()), "b.txt");
  EXPECT_FALSE(QFile::exists(driveC.filePath("b.txt")));
  EXPECT_EQ(LocalFiles(), (Lines{"a.txt", "b renamed.txt", "c.txt"}));

  // A name that another file has, whatever its case, is refused.
  SelectFiles({"a.txt"});
  TestDialogs().QueueInput("C.TXT");
  QTest::keyClick(transfer->LocalListView, Qt::Key_F2);
  // The name check ignores case, so C.TXT clashes with c.txt, and both files keep their contents.
  EXPECT_EQ(TestDialogs().Messages(), Lines{"\"C.TXT\" already exists in C:\\."});
  EXPECT_EQ(ReadFileText(driveC.filePath("c.txt").toStdString()), "c.txt");
  EXPECT_EQ(ReadFileText(driveC.filePath("a.txt").toStdString()), "a.txt");

  SelectFiles({"a.txt", "c.txt"});
  TestDialogs().QueueConfirm(true);
  QTest::keyClick(transfer->LocalListView, Qt::Key_Delete);
  EXPECT_EQ(TestDialogs().History().back().text, "Move 2 files from C:\\ to the trash?");
  EXPECT_FALSE(QFile::exists(driveC.filePath("a.txt")));
  EXPECT_FALSE(QFile::exists(driveC.filePath("c.txt")));
  EXPECT_EQ(Trashed(), (Lines{"a.txt", "c.txt"}));
  EXPECT_EQ(ReadFileText(home.filePath("data/Trash/files/a.txt").toStdString()), "a.txt");
  EXPECT_EQ(LocalFiles(), Lines{"b renamed.txt"});

  SelectFiles({"b renamed.txt"});
  // Answering No leaves the selected file on disk.
  TestDialogs().QueueConfirm(false);
  QTest::keyClick(transfer->LocalListView, Qt::Key_Delete);
  EXPECT_TRUE(QFile::exists(driveC.filePath("b renamed.txt")));
}

TEST_F(LocalActions, NewFoldersAndRefreshShowWhatTheDiskHolds) {
  TestDialogs().QueueInput("new folder");
  // Choose also delivers the posted call, so the folder exists when it returns.
  Choose(transfer->LocalListView, "&New folder");
  EXPECT_TRUE(QDir(driveC.filePath("new folder")).exists());
  // Making a folder leaves the tree's selection on the folder worked in.
  EXPECT_EQ(transfer->LocalDirTree->GetSelectedPath(), "C:\\");
  // Tree paths are upper-case and end in a backslash, so "new folder" is found as C:\NEW FOLDER\.
  const QTreeWidgetItem* made = transfer->LocalDirTree->FindNodeByPath("C:\\NEW FOLDER\\");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->parent()->isExpanded()) << "the folder worked in opens to show the new one";
  QTest::keyClick(transfer->LocalDirTree, Qt::Key_F5);
  EXPECT_TRUE(transfer->LocalDirTree->FindNodeByPath("C:\\")->isExpanded()) << "F5 keeps it open too";
  transfer->LocalDirTree->OpenPath("C:\\NEW FOLDER\\");
  EXPECT_EQ(transfer->LocalDirTree->GetSelectedPath(), "C:\\NEW FOLDER\\") << "the tree shows it";
  transfer->LocalDirTree->OpenPath("C:\\");

  // Each name must be refused with exactly one message: the existing folder in either case, a name
  // a file already has, a name with a slash, and the parent reference.
  for (const char* typed : {"new folder", "NEW FOLDER", "a.txt", "x/y", ".."}) {
    TestDialogs().Clear();
    TestDialogs().QueueInput(typed);
    Choose(transfer->LocalListView, "&New folder");
    EXPECT_EQ(TestDialogs().Messages().size(), 1u) << typed;
  }

  // Written behind the list's back; only the F5 below makes it show.
  WriteFileText(driveC.filePath("d.txt").toStdString(), "d");
  QTest::keyClick(transfer->LocalListView, Qt::Key_F5);
  EXPECT_EQ(LocalFiles(), (Lines{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST_F(LocalActions, AMenuEntryRunsOnlyOnceTheMenuHasHandledItsKey) {
  // The user's way: the real context menu, deleted when it closes, and its
  // entry chosen with its key. The new folder is shown by reading the tree
  // again, whose pass over the messages deletes the closed menu: that must not
  // happen while the menu's own handling of the key is still under way.
  const QPointer<QMenu> menu = OpenMenu(transfer->LocalListView);
  ASSERT_TRUE(menu);
  TestDialogs().QueueInput("Crash Test");
  // N is the accelerator of the New folder entry.
  QTest::keyClick(menu, Qt::Key_N);
  EXPECT_TRUE(menu) << "deleted under its own key handling";
  EXPECT_TRUE(TestDialogs().History().empty()) << "the entry ran inside the menu's key handling";
  EXPECT_FALSE(QFileInfo::exists(driveC.filePath("Crash Test")));

  // Then, from the message loop, the entry runs and the menu goes.
  ASSERT_TRUE(peers::WaitUntil([&] { return QFileInfo(driveC.filePath("Crash Test")).isDir(); }));
  EXPECT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_TRUE(peers::WaitUntil([&] { return menu.isNull(); }));
}

TEST_F(LocalActions, F5OnTheTreeShowsFoldersMadeAndRemovedMeanwhile) {
  QDir(driveC.path()).mkpath("made/inside");
  QTest::keyClick(transfer->LocalDirTree, Qt::Key_F5);
  ASSERT_NE(transfer->LocalDirTree->FindNodeByPath("C:\\MADE\\"), nullptr);
  // F5 on the tree adds the new node but keeps the selection where it was.
  EXPECT_EQ(transfer->LocalDirTree->GetSelectedPath(), "C:\\");

  QDir(driveC.filePath("made")).removeRecursively();
  QTest::keyClick(transfer->LocalDirTree, Qt::Key_F5);
  // After the folder is removed, the next F5 drops its node.
  EXPECT_EQ(transfer->LocalDirTree->FindNodeByPath("C:\\MADE\\"), nullptr);
}

TEST_F(LocalActions, OpenAndTheMenuFollowTheSelectionAndNothingStartsDuringATransfer) {
  // With nothing selected, only the entries that need no file are enabled.
  EXPECT_EQ(EnabledEntries(), (Lines{"&New folder", "Re&fresh\tF5"}));
  SelectFiles({"a.txt"});
  EXPECT_EQ(EnabledEntries(), (Lines{"&Open\tEnter", "&Rename\tF2", "&Delete\tDel", "&New folder", "Re&fresh\tF5"}))
      << "upload needs a session";
  QTest::keyClick(transfer->LocalListView, Qt::Key_Return);
  ASSERT_EQ(TestShell().Launches().size(), 1u);
  EXPECT_TRUE(TestShell().Launches()[0].target.ends_with("/a.txt")) << TestShell().Launches()[0].target;

  // The flag is set directly to stand for a running transfer. The menu must then offer nothing,
  // and all four keys do nothing, as the empty history and unchanged launch count show.
  state.TransferActive = true;
  EXPECT_TRUE(EnabledEntries().empty());
  for (const auto key : {Qt::Key_F2, Qt::Key_Delete, Qt::Key_F5, Qt::Key_Return})
    QTest::keyClick(transfer->LocalListView, key);
  state.TransferActive = false;
  EXPECT_TRUE(TestDialogs().History().empty());
  EXPECT_EQ(TestShell().Launches().size(), 1u);
}

namespace {

// Parameterised so the upload test runs once for each kind RealFtpServerKinds returns.
class LocalActionsReal : public LocalActions, public ::testing::WithParamInterface<peers::FtpServerKind> {};

}  // namespace

TEST_P(LocalActionsReal, UploadSendsTheSelectedFilesAsADropWould) {
  std::unique_ptr<peers::RealFtpServer> server = GetParam().make();
  ASSERT_TRUE(server->Start());
  UseServer(server->Port(), server->UserName(), server->Password());
  login->ConnectButClick();
  ASSERT_TRUE(state.Connected);
  // The upload goes into the folder that is current in the remote tree.
  transfer->RemoteTreeView->setCurrentItem(RemoteNode(server->WritableDir()));
  transfer->LocalDirTree->OpenPath("C:\\");
  SelectFiles({"a.txt", "c.txt"});
  Choose(transfer->LocalListView, "&Upload");
  // The leading slash of WritableDir is dropped so the path joins under the server's root on disk:
  // "/upload" gives "upload".
  const QDir remote(QDir(server->Root()).filePath(QString::fromStdString(server->WritableDir()).mid(1)));
  EXPECT_EQ(ReadFileText(remote.filePath("a.txt").toStdString()), "a.txt");
  EXPECT_EQ(ReadFileText(remote.filePath("c.txt").toStdString()), "c.txt");
  // b.txt was not selected, so it must not be sent.
  EXPECT_FALSE(QFile::exists(remote.filePath("b.txt")));
  const Lines listed = RemoteFiles();
  // The remote list is read again after the upload; the check asks only that c.txt is in it.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "c.txt"), listed.end());
}

INSTANTIATE_TEST_SUITE_P(Peers, LocalActionsReal, ::testing::ValuesIn(peers::RealFtpServerKinds()),
                         peers::FtpServerKindName);
