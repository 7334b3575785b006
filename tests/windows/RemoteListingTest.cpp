// The remote listing: a listing line read into the entry values, the listing
// file into the remote tree and list, the remote path of a tree node, and
// folder changes against real servers.

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "tests/support/RealFtpServers.h"
#include "tests/support/TestPlatform.h"
#include "tests/windows/SessionWindows.h"
#include "windows/Katalogstyrning.h"

using Lines = std::vector<std::string>;

namespace {

// Fixture for the listing tests that need no server: each test drives the windows and the shared
// state made by SessionWindows and reads results back from the remote tree and list.
class RemoteListing : public SessionWindows {
 protected:
  // Creates the host's top-level tree node and records it in state.RemoteRoot; it is top-level
  // item 0, where RemoteNode starts its walk and under which LoadListingFile adds folders.
  QTreeWidgetItem* AddRoot() {
    state.RemoteRoot = new QTreeWidgetItem(transfer->RemoteTreeView, {"host"});
    return state.RemoteRoot;
  }
  // The remote list's rows: name, size, date.
  std::vector<Lines> RemoteRows() const {
    std::vector<Lines> rows;
    for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = transfer->RemoteListView->topLevelItem(i);
      // Takes the shown text of columns 0 to 2, not RemoteName, so a row holds what the user sees,
      // such as the date as displayed.
      rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
    }
    return rows;
  }
};

// QPixmap has no equality, so the pictures are compared through QImage, which also needs equal
// size and format.
bool SamePicture(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

}  // namespace

// Each case gives one LIST line to ParseDirEntry, which returns whether the line is an entry and
// writes its values into the shared state.
TEST_F(RemoteListing, ALineIsReadIntoTheFourEntryValues) {
  const struct {
    const char* line;
    bool listed;
    const char* name;
    const char* size;
    const char* date;
    bool isDir;
    bool isLink;
  } cases[] = {
      {"drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub", true, "pub", "4096", "Mar 14 12:30", true, false},
      {"-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt", true, "read me.txt", "1234",
       "Mar 14 1999", false, false},
      // A link's name ends before its target; only opening it tells a folder from a file.
      {"lrwxrwxrwx   1 owner    group           7 Mar 14 12:30 bin -> usr/bin", true, "bin", "7", "Mar 14 12:30",
       false, true},
      {"lrwxrwxrwx   1 owner    group           8 Mar 14 12:30 lib.so -> lib.so.1", true, "lib.so", "8",
       "Mar 14 12:30", false, true},
      {"03-14-99  12:30PM       <DIR>          windows dir", true, "windows dir", "", "03-14-99 12:30PM", true, false},
      {"total 12", false, "", "", "", false, false},
      {"ls: cannot open directory .: Permission denied", false, "", "", "", false, false},
  };
  // The date fields are joined by single spaces, so "Mar 14  1999" reads "Mar 14 1999"; the <DIR>
  // column gives an empty size with isDir set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Every output is preset to a non-empty value and true, so a rejected line must still clear
    // all five values rather than leave them untouched.
    state.EntryName = state.EntrySize = state.EntryDate = "left over";
    state.EntryIsDir = state.EntryIsLink = true;
    EXPECT_EQ(transfer->ParseDirEntry(c.line), c.listed);
    EXPECT_EQ(state.EntryName, c.name);
    EXPECT_EQ(state.EntrySize, c.size);
    EXPECT_EQ(state.EntryDate, c.date);
    EXPECT_EQ(state.EntryIsDir, c.isDir);
    EXPECT_EQ(state.EntryIsLink, c.isLink);
  }
}

// With state.ListingMlsd set, the facts run up to the first space and the name is all that follows
// it, so the second case keeps its own leading and trailing spaces.
TEST_F(RemoteListing, AnMlsdLineIsReadByItsFacts) {
  state.ListingMlsd = true;
  const struct {
    const char* line;
    bool listed;
    const char* name;
    const char* size;
    bool isDir;
    bool isLink;
  } cases[] = {
      {"type=dir;modify=20240314123000; pub", true, "pub", "", true, false},
      {"type=file;size=1234;modify=19990314123000;  two leading, trailing ", true, " two leading, trailing ", "1234",
       false, false},
      // Short lines list entries too; the folder itself and its parent do not.
      {"type=file;size=1; a", true, "a", "1", false, false},
      {"type=cdir; .", false, "", "", false, false},
      {"type=pdir; ..", false, "", "", false, false},
      {"type=OS.unix=symlink;size=7; bin", true, "bin", "7", false, true},
      {"type=OS.unix=slink:;size=7; lib", true, "lib", "7", false, true},
      // A LIST line is no MLSD line.
      {"-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt", false, "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The two flags are not preset here, so their checks rely on each call setting them.
    state.EntryName = state.EntrySize = "left over";
    EXPECT_EQ(transfer->ParseDirEntry(c.line), c.listed);
    EXPECT_EQ(state.EntryName, c.name);
    EXPECT_EQ(state.EntrySize, c.size);
    // Both symlink type spellings set isLink with isDir false, and cdir and pdir lines return
    // false with empty values.
    EXPECT_EQ(state.EntryIsDir, c.isDir);
    EXPECT_EQ(state.EntryIsLink, c.isLink);
  }
}

TEST_F(RemoteListing, AnMlsdListingFileFillsTheViewsAndItsDatesSortByTheFullTime) {
  QTreeWidgetItem* root = AddRoot();
  // The flag makes LoadListingFile read every line as MLSD.
  state.ListingMlsd = true;
  // Two files of one day, minutes apart, in 1999: their dates read alike.
  WriteListingFile(
      "type=cdir;modify=20240314123000; /pub\r\n"
      "type=dir;modify=20240314123000; docs\r\n"
      "type=file;size=5;modify=19990314120100; early.txt\r\n"
      "type=file;size=7;modify=19990314123000; a later.txt\r\n"
      "type=file;size=9;modify=20000101000000; b.txt\r\n");
  LoadListingFile(*transfer, root);
  // The cdir line adds no folder, so docs is the only child.
  EXPECT_EQ(ChildNames(root), Lines{"docs"});
  const std::vector<Lines> rows = RemoteRows();
  ASSERT_EQ(rows.size(), 3u);
  // In name order a later.txt is row 0 and early.txt row 2; both were modified in 1999 on the same
  // day, so their shown dates are the same text.
  EXPECT_EQ(rows[0][2], rows[2][2]) << "a later.txt and early.txt: the same day, shown with its year";
  // Column 2 still orders early.txt (12:01) before a later.txt (12:30) and then b.txt (2000), so
  // sorting uses the full modify time rather than the shown text.
  ExpectSortedBothWays(transfer->RemoteListView, 2, {"early.txt", "a later.txt", "b.txt"});
}

TEST_F(RemoteListing, TheListingFileFillsTheTreeWithFoldersAndTheListWithFiles) {
  QTreeWidgetItem* root = AddRoot();
  // Every kind of line end, a last line without one, and lines that list nothing.
  WriteListingFile(
      "total 12\r\n"
      "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub\r\n"
      "-rw-r--r--   1 owner    group        1234 Mar 14  1999 read me.txt\n"
      "lrwxrwxrwx   1 owner    group           7 Mar 14 12:30 bin -> usr/bin\r"
      "lrwxrwxrwx   1 owner    group           8 Mar 14 12:30 lib.so -> lib.so.1\r\n"
      "-rw-r--r--   1 owner    group           8 Mar 14 12:30 libz.so\r\n"
      "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 .\r\n"
      "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 ..\r\n"
      "-rw-r--r--   1 owner    group           5 Mar 14 12:30 .\r\n"
      "\r\n"
      "03-14-99 12:30 5 x\r\n"  // an entry, but under 20 characters: skipped
      "-rw-r--r--   1 owner    group           5 Jan  2 12:30 Zeta.txt");
  // Lines end in \r\n, \n or a lone \r, and Zeta.txt has no end at all; each must still split into
  // its own line.
  LoadListingFile(*transfer, root);

  // Links go to the list, marked as links.
  EXPECT_EQ(ChildNames(root), Lines{"pub"});
  // "total 12", ".", "..", the file named ".", the empty line and the short line list nothing; a
  // link keeps its size and the name before "->"; rows come in name order ignoring case, and "Jan
  // 2" shows as "Jan 2".
  EXPECT_EQ(RemoteRows(), (std::vector<Lines>{{"bin", "7", "Mar 14 12:30"},
                                              {"lib.so", "8", "Mar 14 12:30"},
                                              {"libz.so", "8", "Mar 14 12:30"},
                                              {"read me.txt", "1234", "Mar 14 1999"},
                                              {"Zeta.txt", "5", "Jan 2 12:30"}}));
  // Collects the names of rows that IsRemoteLink marks.
  Lines links;
  for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i)
    if (IsRemoteLink(transfer->RemoteListView->topLevelItem(i)))
      links.push_back(RemoteName(transfer->RemoteListView->topLevelItem(i)));
  EXPECT_EQ(links, (Lines{"bin", "lib.so"}));
  // Rows 1 and 2 are lib.so, a link, and libz.so, a plain file of the same extension, so their
  // icons can differ only by the link mark.
  EXPECT_FALSE(SamePicture(transfer->RemoteListView->topLevelItem(1)->icon(0).pixmap(16),
                           transfer->RemoteListView->topLevelItem(2)->icon(0).pixmap(16)))
      << "a link shows the arrow of a shortcut";
  // Folders show the closed folder, the open one while selected; files their type's icon.
  const QIcon folder = root->child(0)->icon(0);
  // The folder icon holds one pixmap per mode, and each must match its TreeImageList entry.
  EXPECT_TRUE(SamePicture(folder.pixmap(16, QIcon::Normal), transfer->TreeImageList[0]));
  EXPECT_TRUE(SamePicture(folder.pixmap(16, QIcon::Selected), transfer->TreeImageList[1]));
  // Row 4 is Zeta.txt, a plain file, which still gets an icon.
  EXPECT_FALSE(transfer->RemoteListView->topLevelItem(4)->icon(0).isNull());
  // Both views must paint again once loading ends.
  EXPECT_TRUE(transfer->RemoteListView->updatesEnabled());
  EXPECT_TRUE(transfer->RemoteTreeView->updatesEnabled());

  // Listed again without pub and with a new folder: the list is replaced, the
  // folders once shown stay, none twice.
  WriteListingFile(
      "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 bin\r\n"
      "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 etc\r\n"
      "-rw-r--r--   1 owner    group           3 Mar 14 12:30 new.txt\r\n");
  // bin, a link before, is now a folder, and pub is absent from this listing.
  LoadListingFile(*transfer, root);
  // Folders merge into the existing children: pub stays, bin and etc are added once each, and the
  // children stay in name order.
  EXPECT_EQ(ChildNames(root), (Lines{"bin", "etc", "pub"}));
  // The file list, unlike the tree, is replaced as a whole.
  EXPECT_EQ(RemoteFiles(), Lines{"new.txt"});

  // No listing file: an empty list, the tree as it was.
  ASSERT_TRUE(QFile::remove(temp.filePath(QString("KavosFTP-tmp/") + kListingFileName)));
  // A missing file empties the list and leaves the three folders.
  LoadListingFile(*transfer, root);
  EXPECT_EQ(RemoteFiles(), Lines{});
  EXPECT_EQ(ChildNames(root).size(), 3u);
}

TEST_F(RemoteListing, AClickOnAColumnHeaderSortsByItEitherWay) {
  QTreeWidgetItem* root = AddRoot();
  const std::string listing =
      "-rw-r--r--   1 owner    group        1000 Mar 14  1999 a.txt\r\n"
      "-rw-r--r--   1 owner    group          30 Jan  1 00:00 B.txt\r\n"
      "-rw-r--r--   1 owner    group         200 Dec 25  2010 c.txt\r\n"
      "crw-rw-rw-   1 owner    group       4,  1 Jan  1  2000 d.dev\r\n";
  WriteListingFile(listing);
  LoadListingFile(*transfer, root);
  // d.dev has a device number instead of a size and sorts first; 30, 200 and 1000 are ordered as
  // numbers, not as text, which would put 1000 before 200.
  const Lines bySize = {"d.dev", "B.txt", "c.txt", "a.txt"};  // as numbers; a device's size is none
  ExpectSortedBothWays(transfer->RemoteListView, 1, bySize);
  // "Jan 1 00:00" has no year and counts as this year, so B.txt is newest.
  ExpectSortedBothWays(transfer->RemoteListView, 2, {"a.txt", "d.dev", "c.txt", "B.txt"});  // 1999, 2000, 2010, this year
  // Names compare ignoring case, so B.txt falls between a.txt and c.txt.
  ExpectSortedBothWays(transfer->RemoteListView, 0, {"a.txt", "B.txt", "c.txt", "d.dev"});  // case aside
  // A new listing keeps the order chosen.
  const Qt::SortOrder order = ClickHeader(transfer->RemoteListView, 1);
  // The listing file is still on disk, so the same four entries load again into a list already
  // sorted by size.
  LoadListingFile(*transfer, root);
  Lines expected = bySize;
  if (order == Qt::DescendingOrder) std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(RemoteFiles(), expected);
}

TEST_F(RemoteListing, NamesAreKeptAsTheServerListedThem) {
  QTreeWidgetItem* root = AddRoot();
  // These bytes are not valid UTF-8, so the shown name and the kept name differ.
  const std::string latin1 = "caf\xe9 cr\xe8me.txt";  // not UTF-8
  const std::string longName(5000, 'n');
  // Path parts, a backslash, a drive prefix, a tab and a 5000-character name must each reach the
  // list unchanged.
  const std::string names[] = {latin1, "../../.profile", "a\\b.txt", "C:evil", "tab\there", longName};
  std::string listing;
  for (const std::string& name : names) listing += "-rw-r--r--   1 owner    group           5 Mar 14 12:30 " + name + "\r\n";
  listing += "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 dir/with\\slashes\r\n";
  WriteListingFile(listing);
  LoadListingFile(*transfer, root);

  const Lines files = RemoteFiles();
  // Each name must be found byte for byte through RemoteName.
  for (const std::string& name : names) EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  // The count rules out extra rows and names merged into one.
  EXPECT_EQ(files.size(), std::size(names));
  // A folder name holding '/' and '\' stays one child and is not split into a path.
  EXPECT_EQ(ChildNames(root), Lines{"dir/with\\slashes"});
  // Shown readably, kept byte for byte.
  const auto shown = transfer->RemoteListView->findItems(QString::fromUtf8("café crème.txt"), Qt::MatchExactly);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(RemoteName(shown[0]), latin1);
}

TEST_F(RemoteListing, TheRemotePathOfANodeJoinsTheFolderNamesBelowTheHost) {
  QTreeWidgetItem* root = AddRoot();
  // With no current item the path is "/".
  EXPECT_EQ(RemotePathOfSelection(*transfer), "/") << "nothing selected";
  auto* a = new QTreeWidgetItem(root, {"a"});
  auto* b = new QTreeWidgetItem(a, {"b"});
  auto* c = new QTreeWidgetItem(b, {"c"});
  transfer->RemoteTreeView->setCurrentItem(c);
  // The path joins the texts of the nodes below the host; the host's own text "host" never appears
  // in it.
  EXPECT_EQ(RemotePathOfSelection(*transfer), "/a/b/c");
  transfer->RemoteTreeView->setCurrentItem(a);
  EXPECT_EQ(RemotePathOfSelection(*transfer), "/a");
  transfer->RemoteTreeView->setCurrentItem(root);
  // The host node itself gives "/".
  EXPECT_EQ(RemotePathOfSelection(*transfer), "/");
}

TEST_F(RemoteListing, AFolderRemovedWhileItIsListedIsNotFilled) {
  peers::FakeFtpServer server;
  ScriptConnect(server, "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub\r\n");
  // Selecting pub leads to CWD and PWD, then the listing scripted next.
  server.Expect("CWD /pub").Reply("250 Changed").Expect("PWD").Reply("257 \"/pub\"");
  ScriptListing(server, "-rw-r--r--   1 owner    group           4 Mar 14 12:30 x.txt\r\n");
  ConnectTo(server);
  QTreeWidgetItem* pub = RemoteNode("/pub");
  ASSERT_NE(pub, nullptr);
  // Inside the folder change's waits, a new connect empties the remote views.
  QTimer::singleShot(0, transfer.get(), [&] { transfer->ClearRemoteViews(); });
  // Making pub current starts its folder change.
  transfer->RemoteTreeView->setCurrentItem(pub);
  // WaitDone holds until the server has seen every scripted command.
  ASSERT_TRUE(server.WaitDone());
  // The listing that arrives after the clear must not fill the deleted node, and the views stay
  // empty.
  EXPECT_EQ(transfer->RemoteTreeView->topLevelItemCount(), 0);
  EXPECT_EQ(state.RemoteRoot, nullptr);
  EXPECT_EQ(RemoteFiles(), Lines{});
  // The listing flag is cleared even though nothing was filled.
  EXPECT_FALSE(state.ListingActive);
}

TEST_F(RemoteListing, AFolderChosenWhileAnotherIsListedIsListedWhenThatEnds) {
  peers::FakeFtpServer server;
  ScriptConnect(server, "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 doc\r\n"
                        "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub\r\n");
  // The script takes pub before doc, so doc's change can start only once pub's listing ends.
  server.Expect("CWD /pub").Reply("250 Changed").Expect("PWD").Reply("257 \"/pub\"");
  ScriptListing(server, "-rw-r--r--   1 owner    group           4 Mar 14 12:30 in-pub.txt\r\n");
  server.Expect("CWD /doc").Reply("250 Changed").Expect("PWD").Reply("257 \"/doc\"");
  ScriptListing(server, "-rw-r--r--   1 owner    group           4 Mar 14 12:30 in-doc.txt\r\n");
  ConnectTo(server);
  QTreeWidgetItem* doc = RemoteNode("/doc");
  ASSERT_NE(doc, nullptr);
  // The user moves on to doc while pub is being listed.
  QTimer::singleShot(0, transfer.get(), [&] { transfer->RemoteTreeView->setCurrentItem(doc); });
  transfer->RemoteTreeView->setCurrentItem(RemoteNode("/pub"));
  ASSERT_TRUE(server.WaitDone());
  // doc stays current, and its listing is the one shown.
  EXPECT_EQ(transfer->RemoteTreeView->currentItem(), doc);
  EXPECT_EQ(RemoteFiles(), Lines{"in-doc.txt"}) << "the list shows the folder highlighted";
  EXPECT_FALSE(state.ListingActive);
}

TEST_F(RemoteListing, AListingWithoutEndStopsTheViewsKeepWhatTheyShowedAndTheListingFileGoes) {
  peers::FakeFtpServer server;
  ScriptConnect(server, "drwxr-xr-x   2 owner    group        4096 Mar 14 12:30 pub\r\n"
                        "-rw-r--r--   1 owner    group           4 Mar 14 12:30 top.txt\r\n");
  server.Expect("CWD /pub").Reply("250 Changed").Expect("PWD").Reply("257 \"/pub\"");
  // After the PORT command, the fake server streams the same line until the client closes the data
  // connection, then replies 426.
  server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("LIST").Reply("150 Here it comes")
      .ConnectData().SendDataUntilClosed("-rw-r--r--   1 owner    group           4 Mar 14 12:30 again.txt\r\n")
      .Reply("426 Transfer aborted");
  ConnectTo(server);
  // The connect's listing of "/" fills the list and leaves a listing file.
  ASSERT_EQ(RemoteFiles(), Lines{"top.txt"});
  ASSERT_NE(ListingFile(), "<missing>");
  transfer->RemoteTreeView->setCurrentItem(RemoteNode("/pub"));
  ASSERT_TRUE(server.WaitDone());
  // The client stops at its listing limit and reports it once through a message dialog.
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Error =  (Listing too long (more than 1000000 lines or 256 MiB))"});
  // The views keep the root's listing from before the change.
  EXPECT_EQ(RemoteFiles(), Lines{"top.txt"});
  // ListingFile reads "<missing>" when the listing file is absent.
  EXPECT_EQ(ListingFile(), "<missing>");
  EXPECT_FALSE(state.ListingActive);
}

// --- Real servers ---------------------------------------------------------------------

namespace {

// Runs the folder tests once per real server kind, each started fresh in SetUp.
class RemoteFolders : public RemoteListing, public ::testing::WithParamInterface<peers::FtpServerKind> {
 protected:
  // A server that fails to start ends the test before its body runs.
  void SetUp() override {
    server = GetParam().make();
    ASSERT_TRUE(server->Start());
  }
  // Searches the session log for a line equal to the given one, such as "> CWD /a/b/c".
  bool Logged(const std::string& line) const {
    const Lines log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Fails if the node is absent; making it current starts that folder's change and listing.
  void Select(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    transfer->RemoteTreeView->setCurrentItem(node);
  }
  std::unique_ptr<peers::RealFtpServer> server;
};

}  // namespace

TEST_P(RemoteFolders, SelectingAFolderListsItAndAFailedChangeLeavesTheViews) {
  // Paths are relative to the server's root, and the nested folders come with the files.
  ASSERT_TRUE(server->WriteFile("top.txt", "top"));
  ASSERT_TRUE(server->WriteFile("a/in-a.txt", "a"));
  ASSERT_TRUE(server->WriteFile("a/b/c/deep.txt", "deep"));
  UseServer(server->Port(), server->UserName(), server->Password());
  login->ConnectButClick();
  ASSERT_TRUE(state.Connected);

  // The connect lists "/" under the host.
  QTreeWidgetItem* root = RemoteNode("/");
  ASSERT_NE(root, nullptr);
  // The host node shows the host name that UseServer entered.
  EXPECT_EQ(root->text(0), "127.0.0.1");
  EXPECT_NE(RemoteNode("/a"), nullptr);
  EXPECT_EQ(RemoteFiles(), Lines{"top.txt"});
  // Counted now to show that listing "/" again adds no duplicates.
  const std::size_t rootFolders = ChildNames(root).size();

  Select(RemoteNode("/a"));
  EXPECT_EQ(RemoteFiles(), Lines{"in-a.txt"});
  // The folder is expanded once its listing has added its children.
  EXPECT_TRUE(RemoteNode("/a")->isExpanded()) << "opened, showing what its listing found";
  // Each deeper node exists only because its parent's listing added it.
  Select(RemoteNode("/a/b"));
  Select(RemoteNode("/a/b/c"));
  EXPECT_EQ(RemotePathOfSelection(*transfer), "/a/b/c");
  // The CWD carries the full path built from the tree.
  EXPECT_TRUE(Logged("> CWD /a/b/c"));
  EXPECT_EQ(RemoteFiles(), Lines{"deep.txt"});
  EXPECT_FALSE(state.ListingActive);

  // The root again: "/" once more, no folder twice.
  Select(root);
  EXPECT_TRUE(Logged("> CWD /"));
  EXPECT_EQ(RemoteFiles(), Lines{"top.txt"});
  // Listing "/" again adds no folder twice.
  EXPECT_EQ(ChildNames(root).size(), rootFolders);
  // /a keeps the child its earlier listing found.
  EXPECT_EQ(ChildNames(RemoteNode("/a")), Lines{"b"});

  // A folder gone from the server: its change is refused (550), which the
  // error panel shows without a message box; tree and list stay as they were.
  ASSERT_TRUE(QDir(server->Root() + "/a/b/c").removeRecursively());
  // A snapshot of the rows, to check that the refused change leaves them as they are.
  const std::vector<Lines> rows = RemoteRows();
  Select(RemoteNode("/a/b/c"));
  // The 550 reply's code goes to state, and its text to status panel 3 and Edit1.
  EXPECT_EQ(state.LastErrorCode, 550);
  EXPECT_TRUE(transfer->StatusBar1->PanelText(3).startsWith("550 ")) << transfer->StatusBar1->PanelText(3).toStdString();
  EXPECT_EQ(transfer->StatusBar1->PanelText(3), transfer->Edit1->text());
  EXPECT_TRUE(TestDialogs().Messages().empty());
  EXPECT_EQ(RemoteRows(), rows);
  // The tree keeps c although it is gone from the server.
  EXPECT_EQ(ChildNames(RemoteNode("/a/b")), Lines{"c"});
  EXPECT_FALSE(state.ListingActive);
}

// Each case is named by FtpServerKindName.
INSTANTIATE_TEST_SUITE_P(Peers, RemoteFolders, ::testing::ValuesIn(peers::RealFtpServerKinds()), peers::FtpServerKindName);
