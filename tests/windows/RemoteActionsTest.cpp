// The file actions on the server's side: rename, delete, new folder, remove
// folder and refresh from the keys and the context menus, against real servers
// (the server's own folder checked) and the scripted one; refusals shown with
// the server's reply; typed names that are refused send nothing; nothing starts
// while a listing, a transfer or another request runs.

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>

#include "FileActionsFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/TestPlatform.h"

namespace {

class RemoteActions : public FileActionsWindows {
 protected:
  void SelectFiles(const Lines& names) { FileActionsWindows::SelectFiles(transfer->RemoteListView, names); }
  // The log's commands sent since the mark.
  Lines SentSince(std::size_t mark) const {
    Lines sent;
    const Lines log = Dialogue();
    for (std::size_t i = mark; i < log.size(); ++i)
      if (log[i].starts_with("> ")) sent.push_back(log[i]);
    return sent;
  }
  bool Logged(const std::string& line) const {
    const Lines log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

class RemoteActionsReal : public RemoteActions, public ::testing::WithParamInterface<peers::FtpServerKind> {
 protected:
  void SetUp() override {
    server = GetParam().make();
    ASSERT_TRUE(server->Start());
  }
  void ConnectToWritableFolder() { SessionWindows::ConnectToWritableFolder(*server); }
  QTreeWidgetItem* Folder() const { return RemoteNode(server->WritableDir()); }
  std::string Dir() const { return server->WritableDir(); }
  // A path below the writable folder, as the server names it.
  std::string RemotePath(const std::string& name) const { return (Dir() == "/" ? "" : Dir()) + "/" + name; }
  QString OnDisk(const std::string& name) const {
    return QDir(server->Root()).filePath(QString::fromStdString(RemotePath(name)).mid(1));
  }
  ::testing::AssertionResult PutOnServer(const std::string& name, const std::string& bytes) const {
    return server->WriteFile(QString::fromStdString(RemotePath(name)).mid(1), QByteArray::fromStdString(bytes));
  }
  std::unique_ptr<peers::RealFtpServer> server;
};

}  // namespace

TEST_P(RemoteActionsReal, FilesAreRenamedAndDeletedOnTheServerFromTheKeys) {
  ASSERT_TRUE(PutOnServer("a.txt", "a"));
  ASSERT_TRUE(PutOnServer("b.txt", "bb"));
  ASSERT_TRUE(PutOnServer("c.txt", "ccc"));
  ConnectToWritableFolder();
  ASSERT_TRUE(PutOnServer("late.txt", "arrived after the listing"));
  QTest::keyClick(transfer->RemoteListView, Qt::Key_F5);
  EXPECT_EQ(RemoteFiles(), (Lines{"a.txt", "b.txt", "c.txt", "late.txt"}));

  // F2: the one selected file, renamed to a name with a blank.
  SelectFiles({"b.txt"});
  TestDialogs().QueueInput("b renamed.txt");
  std::size_t mark = Dialogue().size();
  QTest::keyClick(transfer->RemoteListView, Qt::Key_F2);
  EXPECT_EQ(SentSince(mark).front(), "> RNFR " + RemotePath("b.txt"));
  EXPECT_EQ(SentSince(mark)[1], "> RNTO " + RemotePath("b renamed.txt"));
  EXPECT_EQ(ReadFileText(OnDisk("b renamed.txt").toStdString()), "bb");
  EXPECT_FALSE(QFile::exists(OnDisk("b.txt")));
  EXPECT_EQ(RemoteFiles(), (Lines{"a.txt", "b renamed.txt", "c.txt", "late.txt"}));
  EXPECT_EQ(TestDialogs().History().back().defaultValue, "b.txt");

  // Delete: one question naming how many and from where, then each file.
  SelectFiles({"a.txt", "c.txt"});
  TestDialogs().QueueConfirm(true);
  mark = Dialogue().size();
  QTest::keyClick(transfer->RemoteListView, Qt::Key_Delete);
  EXPECT_EQ(TestDialogs().History().back().text, "Delete 2 files from " + Dir() + "?");
  const Lines sent = SentSince(mark);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "> DELE " + RemotePath("a.txt")), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "> DELE " + RemotePath("c.txt")), 1);
  EXPECT_FALSE(QFile::exists(OnDisk("a.txt")));
  EXPECT_FALSE(QFile::exists(OnDisk("c.txt")));
  EXPECT_EQ(RemoteFiles(), (Lines{"b renamed.txt", "late.txt"}));

  // No keeps everything.
  SelectFiles({"late.txt"});
  TestDialogs().QueueConfirm(false);
  mark = Dialogue().size();
  QTest::keyClick(transfer->RemoteListView, Qt::Key_Delete);
  EXPECT_EQ(TestDialogs().History().back().text, "Delete late.txt from " + Dir() + "?");
  EXPECT_TRUE(SentSince(mark).empty());
  EXPECT_TRUE(QFile::exists(OnDisk("late.txt")));
  EXPECT_TRUE(TestDialogs().Messages().empty());

  // Enter on the folder's node opens it anew.
  ASSERT_TRUE(PutOnServer("later.txt", "4"));
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_Return);
  EXPECT_EQ(RemoteFiles(), (Lines{"b renamed.txt", "late.txt", "later.txt"}));
  EXPECT_TRUE(Folder()->isExpanded());
}

TEST_P(RemoteActionsReal, AMenuEntryRunsOnlyOnceTheMenuHasHandledItsKey) {
  // The real menu, deleted when it closes; the rename's waits for the server
  // let through the menu's deletion, which must come after the menu's own
  // handling of its key.
  ASSERT_TRUE(PutOnServer("a.bin", "a"));
  ConnectToWritableFolder();
  SelectFiles({"a.bin"});
  const QPointer<QMenu> menu = OpenMenu(transfer->RemoteListView);
  ASSERT_TRUE(menu);
  TestDialogs().QueueInput("renamed é.bin");
  QTest::keyClick(menu, Qt::Key_R);
  EXPECT_TRUE(menu) << "deleted under its own key handling";
  EXPECT_TRUE(TestDialogs().History().empty()) << "the entry ran inside the menu's key handling";

  // Then the entry runs, to its end, from the message loop.
  ASSERT_TRUE(peers::WaitUntil([&] { return QFile::exists(OnDisk("renamed é.bin")); }));
  EXPECT_EQ(RemoteFiles(), Lines{"renamed é.bin"});
  EXPECT_TRUE(peers::WaitUntil([&] { return menu.isNull(); }));
}

TEST_P(RemoteActionsReal, FoldersAreMadeRenamedAndRemovedAndTheirNodesFollow) {
  ConnectToWritableFolder();
  TestDialogs().QueueInput("new folder");
  Choose(transfer->RemoteTreeView, "&New folder");
  EXPECT_TRUE(QDir(OnDisk("new folder")).exists());
  EXPECT_TRUE(Logged("> MKD " + RemotePath("new folder")));
  ASSERT_NE(RemoteNode(RemotePath("new folder")), nullptr);

  // Its node, renamed with what lies below it.
  ASSERT_TRUE(PutOnServer("new folder/inner/file.txt", "x"));
  transfer->RemoteTreeView->setCurrentItem(RemoteNode(RemotePath("new folder")));
  ASSERT_EQ(ChildNames(RemoteNode(RemotePath("new folder"))), Lines{"inner"});
  TestDialogs().QueueInput("old folder");
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_F2);
  EXPECT_TRUE(QDir(OnDisk("old folder/inner")).exists());
  EXPECT_FALSE(QDir(OnDisk("new folder")).exists());
  EXPECT_EQ(RemoteNode(RemotePath("new folder")), nullptr);
  ASSERT_NE(RemoteNode(RemotePath("old folder")), nullptr);
  EXPECT_NE(RemoteNode(RemotePath("old folder/inner")), nullptr);
  EXPECT_EQ(transfer->RemoteTreeView->currentItem(), Folder()) << "the folder above is shown";

  // A folder that is not empty stays, and the server's reply says why.
  transfer->RemoteTreeView->setCurrentItem(RemoteNode(RemotePath("old folder/inner")));
  TestDialogs().QueueConfirm(true);
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_Delete);
  const Lines messages = TestDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Error =  (550 ")) << messages[0];
  EXPECT_TRUE(QDir(OnDisk("old folder/inner")).exists());
  EXPECT_NE(RemoteNode(RemotePath("old folder/inner")), nullptr);
  EXPECT_EQ(ChildNames(RemoteNode(RemotePath("old folder"))), Lines{"inner"});

  // Emptied, it goes, and so does its node.
  ASSERT_TRUE(QFile::remove(OnDisk("old folder/inner/file.txt")));
  transfer->RemoteTreeView->setCurrentItem(RemoteNode(RemotePath("old folder/inner")));
  TestDialogs().QueueConfirm(true);
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_Delete);
  EXPECT_EQ(TestDialogs().History().back().text, "Remove the folder " + RemotePath("old folder/inner") + "?");
  EXPECT_TRUE(Logged("> RMD " + RemotePath("old folder/inner")));
  EXPECT_FALSE(QDir(OnDisk("old folder/inner")).exists());
  EXPECT_EQ(RemoteNode(RemotePath("old folder/inner")), nullptr);
  EXPECT_EQ(transfer->RemoteTreeView->currentItem(), RemoteNode(RemotePath("old folder")));
  EXPECT_EQ(TestDialogs().Messages().size(), 1u);
}

TEST_P(RemoteActionsReal, ARefusedDeleteShowsTheServersReplyAndTheListShowsWhatTheServerHas) {
  ASSERT_TRUE(PutOnServer("gone.txt", "1"));
  ASSERT_TRUE(PutOnServer("kept.txt", "2"));
  ConnectToWritableFolder();
  ASSERT_TRUE(QFile::remove(OnDisk("gone.txt")));
  SelectFiles({"gone.txt", "kept.txt"});
  TestDialogs().QueueConfirm(true);
  Choose(transfer->RemoteListView, "&Delete\tDel");
  // The first refusal ends the run.
  const Lines messages = TestDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Error =  (550 ")) << messages[0];
  EXPECT_TRUE(Logged("Done (request=DeleAsync  error code=550)"));
  EXPECT_TRUE(QFile::exists(OnDisk("kept.txt")));
  EXPECT_EQ(RemoteFiles(), Lines{"kept.txt"});
  EXPECT_EQ(state.LastErrorCode, 0) << "the list was filled anew";

  // The next refusal shows its own reply, not the first one's.
  ASSERT_TRUE(PutOnServer("full/file.txt", "3"));
  QTest::keyClick(transfer->RemoteListView, Qt::Key_F5);
  transfer->RemoteTreeView->setCurrentItem(RemoteNode(RemotePath("full")));
  TestDialogs().QueueConfirm(true);
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_Delete);
  const Lines log = Log();
  const auto rmd = std::find(log.begin(), log.end(), "> RMD " + RemotePath("full"));
  ASSERT_NE(rmd, log.end());
  ASSERT_TRUE(rmd + 1 != log.end() && rmd[1].starts_with("< 550 "));
  EXPECT_EQ(TestDialogs().Messages().back(), "Error =  (" + rmd[1].substr(2) + ")");
  EXPECT_TRUE(QDir(OnDisk("full")).exists());
}

TEST_P(RemoteActionsReal, RefusedTypedNamesSendNothing) {
  ASSERT_TRUE(PutOnServer("file.txt", "1"));
  ConnectToWritableFolder();
  ASSERT_TRUE(PutOnServer("sub/x", "1"));
  QTest::keyClick(transfer->RemoteTreeView, Qt::Key_F5);
  const std::size_t mark = Dialogue().size();
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"a/b", "Choose another name: the name holds \"/\"."},
      {"a\\b", "Choose another name: the name holds \"\\\"."},
      {"..", "Choose another name: the name is \"..\"."},
      {".", "Choose another name: the name is \".\"."},
      {"x\r\nDELE file.txt", "Choose another name: the name holds a line break."},
      {"  ", "Choose another name: the name is empty."},
      {"sub", "\"sub\" already exists in " /* the folder */},
      {"file.txt", "\"file.txt\" already exists in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const bool folder : {true, false}) {
      TestDialogs().Clear();
      TestDialogs().QueueInput(c.typed);
      if (folder) {
        Choose(transfer->RemoteTreeView, "&New folder");
      } else {
        SelectFiles({"file.txt"});
        QTest::keyClick(transfer->RemoteListView, Qt::Key_F2);
      }
      const Lines messages = TestDialogs().Messages();
      if (std::string(c.typed) == "file.txt" && !folder) {
        EXPECT_TRUE(messages.empty()) << "the name it has";
        continue;
      }
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_TRUE(messages[0].starts_with(c.message)) << messages[0];
    }
  }
  // A cancelled box does nothing either.
  TestDialogs().Clear();
  TestDialogs().QueueInput("");
  Choose(transfer->RemoteTreeView, "&New folder");
  EXPECT_TRUE(TestDialogs().Messages().empty());
  EXPECT_TRUE(SentSince(mark).empty());
  EXPECT_TRUE(QFile::exists(OnDisk("file.txt")));
}

INSTANTIATE_TEST_SUITE_P(Peers, RemoteActionsReal, ::testing::ValuesIn(peers::RealFtpServerKinds()),
                         peers::FtpServerKindName);

// --- Scripted server -----------------------------------------------------------------

namespace {

constexpr char kRootListing[] =
    "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub\r\n"
    "-rw-r--r--   1 owner    group        1234 Mar 14  1999 a.txt\r\n"
    "-rw-r--r--   1 owner    group        1234 Mar 14  1999 b.txt\r\n";

}  // namespace

TEST_F(RemoteActions, NothingStartsWhileAListingATransferOrARequestRuns) {
  peers::FakeFtpServer server;
  ScriptConnect(server, kRootListing);
  server.Expect("PWD").Reply("257 \"/\"");
  ConnectTo(server);
  ASSERT_TRUE(state.Connected);
  SelectFiles({"a.txt"});
  EXPECT_EQ(EnabledEntries(transfer->RemoteListView),
            (Lines{"&Download", "&Rename\tF2", "&Delete\tDel", "&New folder", "Re&fresh\tF5"}));
  EXPECT_EQ(EnabledEntries(transfer->RemoteTreeView), (Lines{"&New folder", "Re&fresh\tF5"})) << "the host";
  SelectFiles({"a.txt", "b.txt"});
  EXPECT_EQ(EnabledEntries(transfer->RemoteListView), (Lines{"&Download", "&Delete\tDel", "&New folder", "Re&fresh\tF5"}));

  const std::size_t mark = Dialogue().size();
  for (bool* flag : {&state.TransferActive, &state.ListingActive}) {
    *flag = true;
    EXPECT_TRUE(EnabledEntries(transfer->RemoteListView).empty());
    EXPECT_TRUE(EnabledEntries(transfer->RemoteTreeView).empty());
    for (const auto key : {Qt::Key_F2, Qt::Key_Delete, Qt::Key_F5}) QTest::keyClick(transfer->RemoteListView, key);
    for (const auto key : {Qt::Key_F2, Qt::Key_Delete, Qt::Key_F5, Qt::Key_Return})
      QTest::keyClick(transfer->RemoteTreeView, key);
    *flag = false;
  }
  // A request of the dispatcher's own still running: the keys wait too.
  login->FtpClient1->PwdAsync();
  EXPECT_TRUE(EnabledEntries(transfer->RemoteListView).empty());
  QTest::keyClick(transfer->RemoteListView, Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return login->FtpClient1->Idle(); }, 20000));
  EXPECT_TRUE(TestDialogs().History().empty());
  EXPECT_EQ(SentSince(mark), Lines{"> PWD"});
}
