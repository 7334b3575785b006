// Drops between the lists against a real server: a drop on the local list
// downloads, a drop on the remote list uploads, a drop within one list does
// nothing; files from the desktop's file manager upload; and a session the
// server has dropped is reported with an offer to connect again.

#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"
#include "tests/windows/SessionWindows.h"
#include "windows/Katalogstyrning.h"

using Lines = std::vector<std::string>;

namespace {

// The exact wording of the reconnect question, compared against the dialog history.
constexpr char kReconnectQuestion[] = "The connection to the server is closed. Connect again ? ";

class Drops : public SessionWindows {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WriteFile("a.txt", "alpha"));
    ASSERT_TRUE(server.WriteFile("B.bin", QByteArray(100000, 'b')));
    WriteFileText(driveC.filePath("Up.txt").toStdString(), "upload me");
    UseServer(server.Port(), server.UserName(), server.Password());
    login->ConnectButClick();
    ASSERT_TRUE(state.Connected);
    // The remote list must show both files, in this order, before any drop runs.
    ASSERT_EQ(RemoteFiles(), (Lines{"a.txt", "B.bin"}));
    transfer->LocalDirTreeChange();
  }
  // Items are matched by the name RemoteName reads, in the local list as well; names that are not
  // found are ignored, and an empty list leaves nothing selected.
  void Select(QTreeWidget* list, const Lines& names) {
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      for (const std::string& name : names)
        if (RemoteName(list->topLevelItem(i)) == name) list->topLevelItem(i)->setSelected(true);
  }
  // The commands that moved files, in order.
  Lines Transfers() const {
    // Only these three commands are kept, so each case's result reads as its order of moves and
    // directory changes.
    Lines sent;
    for (const std::string& line : Log())
      if (line.starts_with("> RETR ") || line.starts_with("> STOR ") || line.starts_with("> CWD ")) sent.push_back(line);
    return sent;
  }
  std::string ServerFile(const QString& name) const { return ReadFileText(QDir(server.Root()).filePath(name).toStdString()); }
  Lines LocalNames() const {
    Lines names;
    for (int i = 0; i < transfer->LocalListView->topLevelItemCount(); ++i)
      names.push_back(RemoteName(transfer->LocalListView->topLevelItem(i)));
    return names;
  }

  peers::PyFtpdServer server;
};

}  // namespace

TEST_F(Drops, EachDropMovesTheFilesTheWayItGoes) {
  // Forced lower case holds for the whole table, so B.bin lands as b.bin and Up.txt goes up as
  // up.txt.
  login->ForceLowerCB->setChecked(true);
  // A download sends one RETR per selected file, B.bin before a.txt. An upload is wrapped in CWD /
  // before and after, even with nothing selected. Drops within one list, and an empty selection
  // dropped on the local list, send nothing.
  const struct {
    const char* what;
    QTreeWidget* source;
    QTreeWidget* target;
    Lines selected;
    Lines transfers;
  } cases[] = {
      {"remote to local", transfer->RemoteListView, transfer->LocalListView, {"a.txt", "B.bin"},
       {"> RETR B.bin", "> RETR a.txt"}},
      {"local to remote", transfer->LocalListView, transfer->RemoteListView, {"Up.txt"}, {"> CWD /", "> STOR up.txt", "> CWD /"}},
      {"within the local list", transfer->LocalListView, transfer->LocalListView, {"Up.txt"}, {}},
      {"within the remote list", transfer->RemoteListView, transfer->RemoteListView, {"a.txt"}, {}},
      {"nothing selected onto the local list", transfer->RemoteListView, transfer->LocalListView, {}, {}},
      {"nothing selected onto the remote list", transfer->LocalListView, transfer->RemoteListView, {},
       {"> CWD /", "> CWD /"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.source, c.selected);
    // The log is cleared for each case, so Transfers sees only that case's commands.
    transfer->Memo1->clear();
    // The target list comes first and the source second.
    transfer->RemoteListViewDragDrop(c.target, c.source);
    EXPECT_EQ(Transfers(), c.transfers);
  }
  EXPECT_EQ(ReadFileText(driveC.filePath("a.txt").toStdString()), "alpha");
  EXPECT_TRUE(ReadFileText(driveC.filePath("b.bin").toStdString()) == std::string(100000, 'b'))
      << "stored lower case: Force Lowercase Filenames is on";
  EXPECT_EQ(ServerFile("up.txt"), "upload me");
  // The download drop put the remote entries into the local list at once.
  const Lines local = LocalNames();
  // The local list keeps the remote spelling, B.bin rather than the b.bin on disk, because the
  // drop copies the remote entries.
  for (const char* name : {"a.txt", "B.bin", "Up.txt"})
    EXPECT_NE(std::find(local.begin(), local.end(), name), local.end()) << name;
  EXPECT_TRUE(transfer->LocalListView->selectedItems().isEmpty()) << "an upload drop clears the local selection";
  EXPECT_TRUE(TestDialogs().History().empty());
}

TEST_F(Drops, ALinkListedAsAFileGoesByItsOwnName) {
  // A relative link in the server root that points at a.txt; the tree refresh below must list it
  // as a plain file.
  ASSERT_TRUE(QFile::link("a.txt", QDir(server.Root()).filePath("link-to-001")));
  transfer->RemoteTreeViewChange(transfer->RemoteTreeView->topLevelItem(0));
  ASSERT_EQ(RemoteFiles(), (Lines{"a.txt", "B.bin", "link-to-001"}));

  // Fetched by its name, and copied into the local list under it.
  Select(transfer->RemoteListView, {"link-to-001"});
  transfer->Memo1->clear();
  transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
  EXPECT_EQ(Transfers(), Lines{"> RETR link-to-001"});
  // The target's content arrives under the link's own name.
  EXPECT_EQ(ReadFileText(driveC.filePath("link-to-001").toStdString()), "alpha");
  EXPECT_EQ(state.LastErrorCode, 0);
  const Lines local = LocalNames();
  // The name must appear exactly once, so the copied entry is not doubled by any later refresh.
  EXPECT_EQ(std::count(local.begin(), local.end(), "link-to-001"), 1);

  // An upload of that name finds it listed, and asks before appending.
  Select(transfer->LocalListView, {"link-to-001"});
  // A "no" to the append question ends the upload, and the history shows it was asked once.
  TestDialogs().QueueConfirm(false);
  transfer->RemoteListViewDragDrop(transfer->RemoteListView, transfer->LocalListView);
  ASSERT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_EQ(TestDialogs().History()[0].text, "File allready exists, do you whant to append upload ? ");
}

TEST_F(Drops, AfterADownloadRunTheLocalListShowsWhatTheFolderHolds) {
  // Listed, then gone from the server when its turn comes: its download fails
  // (550), the others arrive, and the local list shows those.
  ASSERT_TRUE(server.WriteFile("gone.txt", "gone"));
  transfer->RemoteTreeViewChange(transfer->RemoteTreeView->topLevelItem(0));
  // The file is removed after the listing, so the list still offers it when the drop runs.
  ASSERT_TRUE(QFile::remove(QDir(server.Root()).filePath("gone.txt")));
  Select(transfer->RemoteListView, {"B.bin", "a.txt", "gone.txt"});
  transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
  EXPECT_EQ(state.LastErrorCode, 550);
  // The copied remote entries would include gone.txt; the list must show only what the folder
  // holds.
  EXPECT_EQ(LocalNames(), (Lines{"a.txt", "B.bin", "Up.txt"}));
}

TEST_F(Drops, ANameGoesUpAsItIsOnDiskUnlessLowerCaseIsAskedFor) {
  WriteFileText(driveC.filePath("Mixed Case.TXT").toStdString(), "mixed");
  transfer->LocalDirTreeChange();
  Select(transfer->LocalListView, {"Mixed Case.TXT"});
  transfer->RemoteListViewDragDrop(transfer->RemoteListView, transfer->LocalListView);
  EXPECT_EQ(ServerFile("Mixed Case.TXT"), "mixed");
  // The name keeps its case on the server; while forcing is off, no lower-case copy is made.
  EXPECT_FALSE(QFile::exists(QDir(server.Root()).filePath("mixed case.txt")));

  login->ForceLowerCB->setChecked(true);
  Select(transfer->LocalListView, {"Up.txt"});
  transfer->RemoteListViewDragDrop(transfer->RemoteListView, transfer->LocalListView);
  EXPECT_EQ(ServerFile("up.txt"), "upload me");
}

TEST_F(Drops, FilesFromTheFileManagerUploadAndAnythingElseIsRefused) {
  QTemporaryDir desktop;
  const QString file = desktop.filePath("From Desktop.txt");
  WriteFileText(file.toStdString(), "dragged in");
  const QString folder = desktop.filePath("folder");
  QDir().mkpath(folder);
  QWidget* viewport = transfer->RemoteListView->viewport();
  // Sends a drag-enter and then a drop to the remote list's viewport, as a real drag would, and
  // returns whether the enter was accepted.
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
    // Lets anything queued by the drop run before the log is read.
    QCoreApplication::processEvents();
    return enter.isAccepted();
  };
  transfer->Memo1->clear();
  // A folder, a non-file URL and a list mixing a file with a URL are each refused, and none of
  // them sends a command.
  EXPECT_FALSE(drop({QUrl::fromLocalFile(folder)})) << "a folder";
  EXPECT_FALSE(drop({QUrl("https://example.com/page.html")})) << "no local file";
  EXPECT_FALSE(drop({QUrl::fromLocalFile(file), QUrl("https://example.com/")})) << "not files only";
  EXPECT_EQ(Transfers(), Lines{});
  EXPECT_TRUE(drop({QUrl::fromLocalFile(file)}));
  // The single file goes up under its own name, with its case and space kept, wrapped in CWD /.
  EXPECT_EQ(Transfers(), (Lines{"> CWD /", "> STOR From Desktop.txt", "> CWD /"}));
  EXPECT_EQ(ServerFile("From Desktop.txt"), "dragged in");
}

TEST_F(Drops, ASessionTheServerDroppedIsReportedAndCanBeResumed) {
  Select(transfer->RemoteListView, {"a.txt"});
  // The server ends the idle session.
  server.Stop();
  ASSERT_TRUE(peers::WaitUntil([&] { return !state.Connected; }));
  ASSERT_TRUE(server.Start());
  // The restarted server may listen on another port, so the login window's field is updated before
  // any reconnect reads it.
  login->PortEdit->setText(QString::number(server.Port()));

  // A folder clicked, and a drop: each asks.
  transfer->show();
  transfer->Timer1.stop();
  TestDialogs().QueueConfirm(false);
  // A real mouse click on the host item asks the question; the queued "no" keeps the session
  // closed.
  QTreeWidgetItem* root = transfer->RemoteTreeView->topLevelItem(0);
  QTest::mouseClick(transfer->RemoteTreeView->viewport(), Qt::LeftButton, {},
                    transfer->RemoteTreeView->visualItemRect(root).center());
  QCoreApplication::processEvents();
  ASSERT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_EQ(TestDialogs().History().back().text, kReconnectQuestion);
  TestDialogs().QueueConfirm(false);
  // With the session closed, a drop asks the same question instead of transferring.
  transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
  EXPECT_EQ(TestDialogs().History().size(), 2u);
  EXPECT_EQ(TestDialogs().History().back().text, kReconnectQuestion);
  EXPECT_FALSE(state.Connected);

  // A "yes" reconnects through the login window's fields and lists the folder.
  TestDialogs().QueueConfirm(true);
  transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
  EXPECT_TRUE(state.Connected) << "connected again with the login window's fields";
  EXPECT_EQ(Transfers(), Lines{"> CWD /"}) << "connected and listed; the drop itself is not carried out";
}
