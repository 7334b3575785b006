/*
 * Runs the directory tree control against temporary folders that the TempDrivesTest fixture maps
 * to drive letters. The tests check path spelling, loading one level at a time with placeholder
 * children, filters, icons, reload and device changes, share overlays and file drops. The DirTree
 * fixture builds one tree per test on first use. It logs every OnChange as the selected node's
 * path, or a marker when there is none, and counts OnClick, so tests compare change sequences
 * directly. FindNodeByPath searches only what is already loaded, so tests open or expand the
 * parents first.
 */
#include "controls/DirTree.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceChanges.h"
#include "platform/Shares.h"
#include "tests/platform/TempDrives.h"
#include "tests/support/EventWait.h"

using namespace platform;

namespace {

// Captions of a node's children (of the top level for null); "" for a placeholder.
std::vector<std::string> Captions(const QTreeWidget& tree, QTreeWidgetItem* node = nullptr) {
  std::vector<std::string> captions;
  // A null node means the top level, so the same helper lists drives and folders.
  const int count = node ? node->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) captions.push_back((node ? node->child(i) : tree.topLevelItem(i))->text(0).toStdString());
  return captions;
}

// An expand button shows where a node has children: real ones or a placeholder.
bool HasExpandButton(const QTreeWidgetItem* node) { return node && node->childCount() > 0; }

// Only an empty caption together with no node record counts as a placeholder. A real folder node
// always carries a record.
bool IsPlaceholder(const QTreeWidgetItem* node) {
  return node && node->text(0).isEmpty() && !TDirTree::NodeData(node);
}

std::string PathOf(const QTreeWidgetItem* node) {
  const TDirNodeData* record = TDirTree::NodeData(node);
  return record ? record->Path : "<none>";
}

}  // namespace

class DirTree : public TempDrivesTest {
 protected:
  void SetUp() override {
    TempDrivesTest::SetUp();
    c_ = AddDrive('C');
    MakeFolder(c_ + "/Data/Sub/Deep");
    MakeFolder(c_ + "/Empty");
    SetCurrentDirectoryA("C:\\");
  }
  void TearDown() override {
    // The tree is destroyed before the base TearDown removes the drives it may still refer to.
    tree_.reset();
    TempDrivesTest::TearDown();
  }

  // The tree as a window holds it, its events recorded; its window is created.
  TDirTree& Tree() {
    // Built on first use, so tests can add drives before construction. HandleNeeded creates the
    // window, which loads the drives unless ReadOnStart is off.
    if (!tree_) {
      tree_ = std::make_unique<TDirTree>();
      tree_->OnChange = [this](QObject* sender, QTreeWidgetItem* node) {
        EXPECT_EQ(sender, tree_.get());
        changes_.push_back(node ? PathOf(node) : "<nothing>");
      };
      tree_->OnClick = [this](QObject*) { ++clicks_; };
      tree_->HandleNeeded();
    }
    return *tree_;
  }

  QTreeWidgetItem* Node(const std::string& path) { return Tree().FindNodeByPath(path); }

  // Expanding makes the tree read that folder's children, as a click on the expand button would.
  void Expand(const std::string& path) {
    QTreeWidgetItem* node = Node(path);
    ASSERT_NE(node, nullptr) << path;
    node->setExpanded(true);
  }

  // A drive whose volume the test plays: its label and serial.
  std::string AddVolume(char letter, UINT type, const std::string& label, DWORD serial) {
    const std::string root = Native(std::string("drive-") + letter);
    MakeFolder(root);
    SetDrive({letter, root, type, label, serial});
    return root;
  }

  std::string c_;
  std::unique_ptr<TDirTree> tree_;
  std::vector<std::string> changes_;
  int clicks_ = 0;
};

// --- Paths ---

TEST_F(DirTree, PathsAreUpperCaseWithTrailingBackslashWhateverCaseWasOpened) {
  // Whatever the case and trailing separator of the opened path, the selected path is upper-cased
  // and ends in a backslash. The caption keeps the stored spelling, and a drive with an empty
  // label shows a space before "(C:)".
  struct Case {
    const char* open;
    const char* selected;
    const char* caption;
  } cases[] = {
      {"c:\\data", "C:\\DATA\\", "Data"},
      {"C:\\DATA\\", "C:\\DATA\\", "Data"},
      {"c:\\Data\\sUB\\deep", "C:\\DATA\\SUB\\DEEP\\", "Deep"},
      {"c:\\", "C:\\", " (C:)"},
      {"C:", "C:\\", " (C:)"},
  };
  for (const Case& c : cases) {
    Tree().OpenPath(c.open);
    EXPECT_EQ(Tree().GetSelectedPath(), c.selected) << c.open;
    ASSERT_NE(Tree().Selected(), nullptr);
    EXPECT_EQ(Tree().Selected()->text(0).toStdString(), c.caption) << c.open;
  }
  // LastDirs is looked up here with a lower-case letter and still finds the entry for C.
  EXPECT_EQ(changes_.back(), "C:\\");
  EXPECT_EQ(Tree().LastDirs('c'), "C:\\") << "each processed change is remembered for its drive";
}

TEST_F(DirTree, OpeningLoadsTheLevelsOnTheWayAndShowsTheFolder) {
  Tree().OpenPath("C:\\DATA\\SUB");
  QTreeWidgetItem* data = Node("C:\\DATA\\");
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(TDirTree::NodeData(data)->ChildrenRead);
  EXPECT_TRUE(data->isExpanded());
  EXPECT_TRUE(Node("C:\\")->isExpanded());
  EXPECT_EQ(Captions(Tree(), Node("C:\\")), (std::vector<std::string>{"Data", "Empty"}));
  EXPECT_FALSE(HasExpandButton(Node("C:\\EMPTY\\"))) << "siblings are probed when their parent is shown open";
  EXPECT_TRUE(HasExpandButton(Node("C:\\DATA\\SUB\\"))) << "the opened folder's sub-folders are read";
  EXPECT_FALSE(Node("C:\\DATA\\SUB\\")->isExpanded());
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\DATA\\SUB\\"}) << "one change, for the opened folder";
}

TEST_F(DirTree, MissingFolderOpensTheCurrentDrivesRootAndBadPathsAreRefused) {
  const std::string d = AddDrive('D');
  MakeFolder(d + "/Work");
  SetCurrentDirectoryA("D:\\Work");
  // The missing path falls back to the root of the current drive, D:, not to the drive named in
  // the path.
  Tree().OpenPath("C:\\DATA");
  Tree().OpenPath("C:\\NOWHERE\\AT ALL");
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\");

  // "?" is ignored and an empty path throws EDirTreeError; neither one changes the selection.
  Tree().OpenPath("?");
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\") << "\"?\" is ignored";
  try {
    Tree().OpenPath("");
    ADD_FAILURE() << "an empty path was accepted";
  } catch (const EDirTreeError& e) {
    EXPECT_STREQ(e.what(), "Invalid Path Name");
  }
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\");
}

TEST_F(DirTree, PathsOutsideTheTreeLeaveTheSelectionAlone) {
  // Allowing removable drives only removes C:, the only drive. Opening a path on it then finds no
  // node, and "?" reports that nothing is selected.
  Tree().OpenPath("C:\\DATA");
  Tree().SetDriveTypes({TDriveType::drtRemovable});
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
  Tree().OpenPath("C:\\DATA\\SUB");
  EXPECT_EQ(Tree().GetSelectedPath(), "?");
}

TEST_F(DirTree, FindNodeByPathComparesExactlyAndLoadsNothing) {
  Tree().OpenPath("C:\\DATA");
  // The path is upper-cased and then compared exactly, including the trailing backslash. DEEP
  // exists on disk but is not found because SUB was never read.
  EXPECT_EQ(Tree().FindNodeByPath("c:\\data\\"), Node("C:\\DATA\\")) << "the path is upper-cased first";
  EXPECT_EQ(Tree().FindNodeByPath("C:\\DATA\\SUB\\DEEP\\"), nullptr) << "SUB has not been read";
  EXPECT_FALSE(TDirTree::NodeData(Node("C:\\DATA\\SUB\\"))->ChildrenRead);
  EXPECT_EQ(Tree().FindNodeByPath("Q:\\"), nullptr);
}

TEST_F(DirTree, TrueCasePathSpellsEachComponentAsStored) {
  // Each component takes its on-disk spelling, and the trailing backslash is dropped except on a
  // root.
  EXPECT_EQ(TDirTree::TrueCasePath("c:\\DATA\\SUB\\deep\\"), "C:\\Data\\Sub\\Deep");
  EXPECT_EQ(TDirTree::TrueCasePath("C:\\DATA\\New One"), "C:\\Data\\New One") << "a missing name keeps its spelling";
  EXPECT_EQ(TDirTree::TrueCasePath("C:\\"), "C:\\");
}

TEST_F(DirTree, GetSelectedPathWithoutSelectionAndOnAPlaceholder) {
  // "?" means nothing is selected, while "" means the selected node has no record.
  EXPECT_EQ(Tree().GetSelectedPath(), "?");
  // Before any opening, C:\'s only child is the placeholder that marks it as possibly holding
  // folders.
  QTreeWidgetItem* placeholder = Node("C:\\")->child(0);
  ASSERT_TRUE(IsPlaceholder(placeholder));
  Tree().setCurrentItem(placeholder);
  EXPECT_EQ(Tree().GetSelectedPath(), "");
  EXPECT_EQ(changes_.back(), "<none>") << "a placeholder has no record";
}

// --- Loading, filters and expand buttons ---

TEST_F(DirTree, ExpandingReadsSortedSubFoldersAndProbesEachOfThem) {
  // file.txt is made as a folder, so names are not filtered by extension, while beta.txt is a real
  // file and must not show.
  for (const char* f : {"/Box/gamma", "/Box/Alpha", "/Box/beta/inner", "/Box/file.txt"}) MakeFolder(c_ + f);
  MakeFile(c_ + "/Box/beta.txt");
  Tree().OpenPath("C:\\");
  QTreeWidgetItem* box = Node("C:\\BOX\\");
  EXPECT_FALSE(HasExpandButton(box)) << "opening read the drive but probed nothing below";
  Expand("C:\\");
  ASSERT_TRUE(HasExpandButton(box));
  EXPECT_TRUE(IsPlaceholder(box->child(0)));

  box->setExpanded(true);
  EXPECT_EQ(Captions(Tree(), box), (std::vector<std::string>{"Alpha", "beta", "file.txt", "gamma"}))
      << "folders only, whatever their names, sorted without regard to case; the placeholder is gone";
  // Only beta has a sub-folder, so only beta gets a placeholder after probing.
  for (int i = 0; i < box->childCount(); ++i)
    EXPECT_EQ(HasExpandButton(box->child(i)), box->child(i)->text(0) == "beta") << box->child(i)->text(0).toStdString();
  EXPECT_EQ(PathOf(box->child(1)), "C:\\BOX\\BETA\\");
  EXPECT_TRUE(TDirTree::NodeData(box)->ChildrenRead);
  EXPECT_FALSE(TDirTree::NodeData(box->child(1))->ChildrenRead) << "children are probed, not read";
}

// Collapsing and expanding again reads the folder anew. New folders are sorted in, while existing
// folders keep their node and expanded state. When an ancestor of the selection is removed, the
// selection moves to the node that was read again, with one change report.
TEST_F(DirTree, ExpandingAgainReadsTheFolderAgain) {
  Tree().OpenPath("C:\\DATA\\SUB\\");
  QTreeWidgetItem* c = Node("C:\\");
  QTreeWidgetItem* data = Node("C:\\DATA\\");
  ASSERT_TRUE(c->isExpanded() && data->isExpanded());
  Expand("C:\\EMPTY\\");  // read, and found without sub-folders
  EXPECT_FALSE(HasExpandButton(Node("C:\\EMPTY\\")));

  // Made and removed by another program meanwhile.
  MakeFolder(c_ + "/Beta");
  MakeFolder(c_ + "/Empty/Inner");
  MakeFolder(c_ + "/zeta");
  c->setExpanded(false);
  changes_.clear();
  c->setExpanded(true);
  EXPECT_EQ(Captions(Tree(), c), (std::vector<std::string>{"Beta", "Data", "Empty", "zeta"})) << "sorted in";
  EXPECT_EQ(Node("C:\\DATA\\"), data) << "a folder still there keeps its node";
  EXPECT_TRUE(data->isExpanded());
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\SUB\\");
  EXPECT_TRUE(HasExpandButton(Node("C:\\EMPTY\\"))) << "probed again";
  EXPECT_TRUE(changes_.empty());

  // The selected folder's parent is removed: the selection moves to the node read again.
  QDir(QString::fromStdString(c_ + "/Data")).removeRecursively();
  c->setExpanded(false);
  c->setExpanded(true);
  EXPECT_EQ(Captions(Tree(), c), (std::vector<std::string>{"Beta", "Empty", "zeta"}));
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\"});
  // A ChangeLock of 0 shows that the change suppression used during the re-read was balanced.
  EXPECT_EQ(Tree().ChangeLock(), 0);
}

TEST_F(DirTree, RecycleBinsStayVisibleWithoutTheirContents) {
  // Folders named RECYCLED or RECYCLER, in any case and at any depth, are listed but not probed.
  // AcceptFolder refuses paths inside them only for an exact name match, as RECYCLEDX shows.
  for (const char* f : {"/RECYCLED/S-1-5/x", "/Recycler/S-1-5", "/Data/recycled/old"}) MakeFolder(c_ + f);
  Tree().OpenPath("C:\\");
  for (const char* bin : {"C:\\RECYCLED\\", "C:\\RECYCLER\\", "C:\\DATA\\RECYCLED\\"}) {
    Tree().OpenPath(bin);
    ASSERT_NE(Node(bin), nullptr) << bin;
    EXPECT_FALSE(HasExpandButton(Node(bin))) << bin;
  }
  EXPECT_FALSE(Tree().AcceptFolder("C:\\RECYCLED\\S-1-5\\"));
  EXPECT_TRUE(Tree().AcceptFolder("C:\\RECYCLEDX\\S-1-5\\"));

  // Turning the option on reloads the tree and keeps the selected path. Bins are probed after
  // that, and their contents can be opened.
  Tree().SetGoBelowRecycleBin(true);
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\RECYCLED\\") << "the reload keeps the selection";
  EXPECT_TRUE(HasExpandButton(Node("C:\\DATA\\RECYCLED\\")));
  Tree().OpenPath("C:\\RECYCLED\\S-1-5");
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\RECYCLED\\S-1-5\\");
}

// A folder matches only when each bit it carries beyond 0x10 has its type in the set, or when
// dtAll is present. Per the cases, the extra bit in 0x11 is ignored both ways.
TEST_F(DirTree, DirTypesDecideWhichFoldersShow) {
  struct Case {
    DWORD attr;
    TDirTypes types;
    bool matches;
  } cases[] = {
      {0x10, {TDirType::dtNormal}, true},
      {0x12, {TDirType::dtNormal}, false},
      {0x12, {TDirType::dtNormal, TDirType::dtAll}, true},
      {0x12, {TDirType::dtHidden}, true},
      {0x10, {TDirType::dtHidden}, false},
      {0x14, {TDirType::dtNormal, TDirType::dtHidden}, false},
      {0x16, {TDirType::dtHidden, TDirType::dtSystem}, true},
      {0x30, {TDirType::dtArchive}, true},
      {0x30, {TDirType::dtNormal}, false},
      {0x11, {TDirType::dtNormal}, true},  // read-only is not consulted
      {0x11, {TDirType::dtReadOnly}, false},
      {0x10, {TDirType::dtAll}, true},
  };
  for (const Case& c : cases) {
    Tree().SetDirTypes(c.types);
    EXPECT_EQ(Tree().MatchesDirTypes(c.attr), c.matches) << std::hex << c.attr << " in " << c.types.Bits();
  }

  // Changing the dir types updates folders already loaded. The dot-named folder shows without
  // reopening, and the selection stays.
  MakeFolder(c_ + "/.hidden");
  Tree().SetDirTypes({TDirType::dtNormal});
  Tree().OpenPath("C:\\DATA");
  EXPECT_EQ(Captions(Tree(), Node("C:\\")), (std::vector<std::string>{"Data", "Empty"}));
  Tree().SetDirTypes({TDirType::dtNormal, TDirType::dtAll});
  EXPECT_EQ(Captions(Tree(), Node("C:\\")), (std::vector<std::string>{".hidden", "Data", "Empty"}));
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\");
}

TEST_F(DirTree, DrivesShowAnExpandButtonOnlyWhereOneMayBeNeeded) {
  // Fixed and remote drives are probed at load and get a button only if they hold folders.
  // Removable, CD and unknown drives get an unprobed placeholder.
  const std::string d = AddDrive('D');  // fixed, no folders
  AddDrive('E', DRIVE_REMOVABLE);      // no folders, but the medium is not read
  MakeFolder(AddDrive('F', DRIVE_CDROM) + "/Disc");
  AddDrive('G', DRIVE_REMOTE);
  SetDrive({'H', Native("no-such-folder"), DRIVE_UNKNOWN, {}, {}});
  MakeFile(d + "/only-a-file.txt");

  // C plus D through H makes six drives.
  EXPECT_EQ(Captions(Tree()).size(), 6u);
  EXPECT_TRUE(HasExpandButton(Node("C:\\")));
  EXPECT_FALSE(HasExpandButton(Node("D:\\"))) << "a fixed drive without folders";
  EXPECT_FALSE(HasExpandButton(Node("G:\\"))) << "remote drives are probed";
  for (const char* untouched : {"E:\\", "F:\\", "H:\\"}) {
    ASSERT_TRUE(HasExpandButton(Node(untouched))) << untouched;
    EXPECT_TRUE(IsPlaceholder(Node(untouched)->child(0))) << untouched;
  }
  Expand("E:\\");
  // Expanding E: finds nothing, so its placeholder is removed and the node cannot stay expanded.
  EXPECT_FALSE(HasExpandButton(Node("E:\\"))) << "until it is expanded and found empty";
  EXPECT_FALSE(Node("E:\\")->isExpanded());
  Expand("F:\\");
  EXPECT_EQ(Captions(Tree(), Node("F:\\")), std::vector<std::string>{"Disc"});

  // With FastLoad every drive gets a placeholder, including C: and D:.
  Tree().SetFastLoad(true);
  Tree().LoadDrives();
  for (int i = 0; i < Tree().topLevelItemCount(); ++i)
    EXPECT_TRUE(IsPlaceholder(Tree().topLevelItem(i)->child(0))) << "fast load probes no drive";
}

TEST_F(DirTree, DriveCaptionsComeFromTheVolume) {
  // Captions are the label followed by the letter. A fixed drive with an empty label keeps a
  // leading space, while an unreadable volume gives no label and no space. Removable and remote
  // drives show the root folder name, here drive-G or drive-N. Labels are cut to 23 characters.
  AddVolume('D', DRIVE_FIXED, "DATA", 0x1234);
  AddVolume('E', DRIVE_FIXED, "", 0x99);
  SetDrive({'F', Native("gone"), DRIVE_FIXED, {}, {}});
  AddVolume('G', DRIVE_REMOVABLE, "STICK", 7);
  SetDrive({'H', Native("gone"), DRIVE_REMOVABLE, {}, {}});
  AddVolume('N', DRIVE_REMOTE, "", 8);
  AddVolume('R', DRIVE_RAMDISK, "A VERY LONG VOLUME LABEL INDEED", 9);

  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", "DATA (D:)", " (E:)", "(F:)", "drive-G (G:)", "(H:)",
                                                        "drive-N (N:)", "A VERY LONG VOLUME LABE (R:)"}))
      << "removable and remote drives take the shell's name; one the shell cannot name keeps its own";
  // VolumeSerials is all ones for a drive whose volume could not be read.
  EXPECT_EQ(Tree().VolumeSerials('D'), 0x1234u);
  EXPECT_EQ(Tree().VolumeSerials('F'), 0xFFFFFFFFu);
  EXPECT_EQ(Tree().VolumeSerials('G'), 7u) << "removable volumes are read too";
  EXPECT_EQ(Tree().VolumeSerials('H'), 0xFFFFFFFFu);
  EXPECT_EQ(Tree().VolumeCaption('d'), "DATA (D:)");
}

// The handler receives drive roots and folder paths in stored case with a trailing backslash.
// Refusing "C:\Data\" hides that folder, and refusing "F:\" hides the drive.
TEST_F(DirTree, DriveTypesAndOnAddDirLeaveDrivesAndFoldersOut) {
  AddDrive('E', DRIVE_REMOVABLE);
  AddDrive('F', DRIVE_CDROM);
  std::vector<std::string> offered;
  Tree().OnAddDir = [&](QObject*, const std::string& name, bool& add) {
    offered.push_back(name);
    add = name != "C:\\Data\\" && name != "F:\\";
  };
  Tree().Reload();
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", "drive-E (E:)"}));
  Expand("C:\\");
  EXPECT_EQ(Captions(Tree(), Node("C:\\")), std::vector<std::string>{"Empty"});
  EXPECT_NE(std::find(offered.begin(), offered.end(), "C:\\Empty\\"), offered.end())
      << "folders are offered as the parent's path and the stored name";

  // SetDriveTypes rebuilds the drives without asking OnAddDir, so F: shows once CD drives are
  // allowed. KnownDrives and GetDriveMask use bit 0 for A, so C is 1 << 2 and F is 1 << 5.
  Tree().SetDriveTypes({TDriveType::drtFixed});
  EXPECT_EQ(Captions(Tree()), std::vector<std::string>{" (C:)"});
  EXPECT_EQ(Tree().KnownDrives(), 1u << 2);
  Tree().SetDriveTypes({TDriveType::drtFixed, TDriveType::drtCDRom});
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", " (F:)"})) << "a refresh does not ask OnAddDir";
  EXPECT_EQ(Tree().GetDriveMask(), (1u << 2) | (1u << 5));
}

TEST_F(DirTree, OnFindDirReplacesTheFolderSearch) {
  std::vector<std::string> asked;
  HANDLE opened = INVALID_HANDLE_VALUE;
  // The handler returns five fixed entries, and the static index is reset on each first call. A
  // result of 0 means an entry was given and 1 means the list has ended. It opens a real search
  // handle, so the test can check that the tree closes it.
  Tree().OnFindDir = [&](QObject*, const std::string& path, TDirRec& rec, int& result, bool first) {
    static const std::vector<std::pair<std::string, int>> entries = {
        {"zeta", 0x10}, {"Alpha", 0x10}, {"notes.txt", 0x20}, {"..", 0x10}, {".", 0x10}};
    static std::size_t next = 0;
    asked.push_back(path + (first ? " first" : " next"));
    if (first) {
      next = 0;
      rec.FindHandle = opened = FindFirstFileA("C:\\*.*", &rec.FindData);  // closed by the tree
    }
    EXPECT_EQ(rec.Reserved, 0);
    result = next < entries.size() ? 0 : 1;
    if (result == 0) {
      rec.Name = entries[next].first;
      rec.Attr = entries[next].second;
      ++next;
    }
  };
  Tree().Reload();
  Expand("C:\\");
  // The file and the dot entries are skipped, and the two folders are sorted.
  EXPECT_EQ(Captions(Tree(), Node("C:\\")), (std::vector<std::string>{"Alpha", "zeta"}));
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], "C:\\ first");
  ASSERT_NE(opened, INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAA data;
  EXPECT_FALSE(FindNextFileA(opened, &data)) << "the handler's search handle was closed";
}

TEST_F(DirTree, OnExpandingMayRefuseAfterTheChildrenWereRead) {
  // The refusal comes after the tree has read the children, so ChildrenRead is true although DATA
  // stays collapsed.
  Tree().OnExpanding = [](QObject*, QTreeWidgetItem* node, bool& allow) { allow = node->text(0) != "Data"; };
  Tree().OpenPath("C:\\");
  Expand("C:\\");
  EXPECT_TRUE(Node("C:\\")->isExpanded());
  Expand("C:\\DATA\\");
  EXPECT_FALSE(Node("C:\\DATA\\")->isExpanded());
  EXPECT_TRUE(TDirTree::NodeData(Node("C:\\DATA\\"))->ChildrenRead);
}

// --- Icons ---

TEST_F(DirTree, NodesShowSystemIconsAndOnGetIconMayChangeThem) {
  // OnGetIcon runs for each new folder node after the standard icons are set, so a value it writes
  // wins. Drive nodes get their own icon and never reach the handler.
  std::vector<std::string> asked;
  auto& tree = Tree();
  tree.OnGetIcon = [&](QObject*, QTreeWidgetItem* node) {
    asked.push_back(PathOf(node));
    if (PathOf(node) == "C:\\EMPTY\\") node->setData(0, controls::ImageIndexRole, 0);
  };
  tree.OpenPath("C:\\DATA");
  ASSERT_GT(tree.ClosedFolderIcon(), 0);
  ASSERT_GT(tree.OpenFolderIcon(), 0);
  EXPECT_NE(tree.ClosedFolderIcon(), tree.OpenFolderIcon());
  QTreeWidgetItem* data = Node("C:\\DATA\\");
  EXPECT_EQ(data->data(0, controls::ImageIndexRole).toInt(), tree.ClosedFolderIcon());
  EXPECT_EQ(data->data(0, controls::SelectedIndexRole).toInt(), tree.OpenFolderIcon());
  const int drive = Node("C:\\")->data(0, controls::ImageIndexRole).toInt();
  EXPECT_GT(drive, 0);
  EXPECT_NE(drive, tree.ClosedFolderIcon());
  EXPECT_EQ(Node("C:\\EMPTY\\")->data(0, controls::ImageIndexRole).toInt(), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\DATA\\", "C:\\EMPTY\\", "C:\\DATA\\SUB\\"}));
  EXPECT_FALSE(tree.Images()->Icon(tree.OpenFolderIcon()).isNull());
}

// --- Changes, clicks, reload and the window ---

TEST_F(DirTree, ReloadKeepsTheSelectionAndReportsOneChange) {
  // Reload rebuilds the drives with change reports held back and then reports one change for the
  // reopened selection. If the selected folder has gone, the drive's root is selected instead.
  Tree().OpenPath("c:\\data\\sub");
  changes_.clear();
  Tree().Reload();
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\SUB\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\DATA\\SUB\\"}) << "quiet while the drives were rebuilt";
  EXPECT_EQ(Tree().ChangeLock(), 0);

  // The folder went meanwhile: its drive's root.
  QDir(QString::fromStdString(c_ + "/Data")).removeRecursively();
  changes_.clear();
  Tree().Reload();
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\"});
}

TEST_F(DirTree, ReloadWithoutSelectionOpensTheRememberedFolderOfADrive) {
  // LastDirs for D comes from the current directory at construction, upper-cased and without a
  // trailing backslash.
  const std::string d = AddDrive('D');
  MakeFolder(d + "/Work/Inner");
  SetCurrentDirectoryA("d:\\work");
  Tree();
  EXPECT_EQ(Tree().LastDirs('D'), "D:\\WORK");
  ASSERT_EQ(Tree().GetSelectedPath(), "?");
  Tree().Reload();
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\WORK\\") << "C: has folders to read; D:, the last, is opened";
  EXPECT_EQ(changes_, std::vector<std::string>{"D:\\WORK\\"});

  // A remembered folder that went: the drive itself.
  Tree().setCurrentItem(nullptr);
  // Removing the remembered folder means the next Reload with nothing selected opens the drive's
  // root instead.
  QDir(QString::fromStdString(d + "/Work")).removeRecursively();
  MakeFolder(d + "/Other");
  changes_.clear();
  Tree().Reload();
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\");
}

TEST_F(DirTree, RecreatingTheWindowReopensTheSelectedPath) {
  // RecreateWnd first reports the selection as lost, then reopens the same path.
  Tree().OpenPath("C:\\DATA\\SUB");
  changes_.clear();
  Tree().RecreateWnd();
  EXPECT_TRUE(Tree().HandleAllocated());
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\SUB\\");
  EXPECT_EQ(changes_, (std::vector<std::string>{"<nothing>", "C:\\DATA\\SUB\\"}));
}

TEST_F(DirTree, LoadedOpensTheInitialDirectoryElseTheCurrentOne) {
  // The initial directory is taken from the current directory at construction. No window or nodes
  // exist until Loaded or HandleNeeded.
  TDirTree tree;
  EXPECT_EQ(tree.InitialDirectory(), "C:\\") << "the current directory at construction";
  EXPECT_FALSE(tree.HandleAllocated());
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  tree.SetInitialDirectory("c:\\data\\sub");
  tree.Loaded();
  EXPECT_TRUE(tree.HandleAllocated()) << "opening a path creates the window";
  EXPECT_EQ(tree.GetSelectedPath(), "C:\\DATA\\SUB\\");

  TDirTree other;
  // A missing initial directory falls back to the current directory at the time Loaded runs.
  other.SetInitialDirectory("C:\\NOT THERE");
  SetCurrentDirectoryA("C:\\Data");
  other.Loaded();
  EXPECT_EQ(other.GetSelectedPath(), "C:\\DATA\\");

  TDirTree unread;
  unread.SetReadOnStart(false);
  unread.HandleNeeded();
  EXPECT_EQ(unread.topLevelItemCount(), 0);
}

TEST_F(DirTree, DeletingNodesFreesTheirRecordsAndTellsTheHandler) {
  std::vector<std::string> deleted;
  // Records are freed before OnDeleteItem runs, so the handler sees a null record.
  Tree().OnDeleteItem = [&](QObject*, QTreeWidgetItem* node) {
    EXPECT_EQ(TDirTree::NodeData(node), nullptr) << "the record is freed first";
    deleted.push_back(node->text(0).toStdString());
  };
  Tree().OpenPath("C:\\DATA");
  // Reading DATA replaces its placeholder with real children, which deletes one unnamed node.
  EXPECT_EQ(deleted, std::vector<std::string>{""}) << "the placeholder of the folder that was read";
  deleted.clear();
  // ResetNode drops the node's children and puts a placeholder back.
  Tree().ResetNode(Node("C:\\DATA\\"));
  EXPECT_EQ(deleted, std::vector<std::string>{"Sub"});
  EXPECT_TRUE(IsPlaceholder(Node("C:\\DATA\\")->child(0)));
  deleted.clear();
  // Deletes the drive, its two folders and DATA's placeholder. The names are sorted so the check
  // does not depend on deletion order.
  Tree().ClearNodes();
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::string>{"", " (C:)", "Data", "Empty"}));
  EXPECT_EQ(changes_.back(), "<nothing>") << "an emptied tree is reported once the lock is free";
}

TEST_F(DirTree, ResetNodeMovesASelectionInsideToTheNode) {
  // A selection below the reset node moves to that node with one change report, and the node is
  // left collapsed.
  Tree().OpenPath("C:\\DATA\\SUB\\DEEP");
  changes_.clear();
  Tree().ResetNode(Node("C:\\DATA\\"));
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\");
  EXPECT_FALSE(Node("C:\\DATA\\")->isExpanded()) << "no blank placeholder row shows";
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\DATA\\"});
}

TEST_F(DirTree, ClickRaisesOnClickWhileTheVolumeIsUnchanged) {
  // A real mouse click on a folder row selects it, reports the change and raises OnClick, because
  // the volume serial has not changed.
  Tree().resize(300, 200);
  Tree().show();
  Tree().OpenPath("C:\\DATA");
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(Node("C:\\EMPTY\\")).center());
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\EMPTY\\");
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(changes_.back(), "C:\\EMPTY\\");
}

TEST_F(DirTree, ClickingADriveWhoseVolumeWasExchangedReadsTheDriveAgain) {
  // Click compares the drive's current serial with the stored one. On a mismatch it reads the
  // drive again: the children are dropped for a placeholder, the selection moves to the root, and
  // OnClick is not raised.
  const std::string d = AddVolume('D', DRIVE_FIXED, "ONE", 1);
  MakeFolder(d + "/Old/Inner");
  Tree().OpenPath("D:\\OLD\\INNER");
  ASSERT_EQ(Tree().GetSelectedPath(), "D:\\OLD\\INNER\\");
  Tree().Click();
  EXPECT_EQ(clicks_, 1);

  QDir(QString::fromStdString(d + "/Old")).removeRecursively();
  MakeFolder(d + "/New");
  SetDrive({'D', d, DRIVE_FIXED, "TWO", 2});
  changes_.clear();
  Tree().Click();
  EXPECT_EQ(clicks_, 1) << "no OnClick";
  QTreeWidgetItem* drive = Node("D:\\");
  EXPECT_EQ(drive->text(0).toStdString(), "TWO (D:)");
  ASSERT_EQ(drive->childCount(), 1);
  EXPECT_TRUE(IsPlaceholder(drive->child(0))) << "children dropped";
  EXPECT_EQ(Tree().GetSelectedPath(), "D:\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"D:\\"});
  EXPECT_EQ(Tree().VolumeSerials('D'), 2u);

  // An unreadable medium: no placeholder.
  SetDrive({'D', Native("no medium"), DRIVE_FIXED, {}, {}});
  // This first click finds the volume changed again and reads the drive with no placeholder. The
  // second click finds it unchanged and raises OnClick.
  Tree().Click();
  EXPECT_EQ(Node("D:\\")->text(0).toStdString(), "(D:)");
  EXPECT_EQ(Node("D:\\")->childCount(), 0);
  Tree().Click();
  EXPECT_EQ(clicks_, 2);
}

TEST_F(DirTree, FirstSelectionOnARemovableDriveKeepsItsFolders) {
  // Opening a path on a removable drive for the first time reads its volume without dropping the
  // folders just opened, so there is only one change report.
  MakeFolder(AddVolume('E', DRIVE_REMOVABLE, "STICK", 5) + "/Photos/2024");
  Tree().OpenPath("E:\\PHOTOS\\2024");
  EXPECT_EQ(Tree().GetSelectedPath(), "E:\\PHOTOS\\2024\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"E:\\PHOTOS\\2024\\"});
}

// --- Device changes ---

TEST_F(DirTree, DriveLettersThatComeAndGoAreInsertedInLetterOrderWithoutARebuild) {
  // Device changes are handled through queued events, hence the settles. New letters are inserted
  // in order, and the other drives keep their loaded nodes.
  AddDrive('E');
  Tree().OpenPath("C:\\DATA");
  QTreeWidgetItem* c = Node("C:\\");
  std::vector<std::string> deleted;
  Tree().OnDeleteItem = [&](QObject*, QTreeWidgetItem* node) { deleted.push_back(node->text(0).toStdString()); };
  changes_.clear();

  AddVolume('D', DRIVE_FIXED, "NEW", 3);
  MakeFolder(Native("drive-D/Folder"));
  AnnounceDeviceChange();
  peers::Settle(50);
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", "NEW (D:)", " (E:)"}));
  EXPECT_EQ(Node("C:\\"), c) << "the other drives keep their nodes";
  EXPECT_NE(Node("C:\\DATA\\SUB\\"), nullptr);
  EXPECT_TRUE(HasExpandButton(Node("D:\\"))) << "a new fixed drive is probed";
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\DATA\\"}) << "one change notification per device change";

  RemoveDrive('D');
  AddDrive('Z', DRIVE_REMOVABLE);
  AnnounceDeviceChange();
  peers::Settle(50);
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", " (E:)", "drive-Z (Z:)"}));
  EXPECT_TRUE(IsPlaceholder(Node("Z:\\")->child(0))) << "a new removable drive is not read";
  EXPECT_EQ(deleted.size(), 2u) << "the drive node and its placeholder";
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\");
}

TEST_F(DirTree, TheSelectedDrivesDisappearanceMovesTheSelection) {
  // When the selected drive disappears, the selection moves to the drive before it in letter
  // order.
  MakeFolder(AddDrive('D') + "/Inner");
  Tree().OpenPath("D:\\INNER");
  changes_.clear();
  RemoveDrive('D');
  AnnounceDeviceChange();
  peers::Settle(50);
  EXPECT_EQ(Node("D:\\"), nullptr);
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\") << "the drive before it";
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\"});
}

TEST_F(DirTree, AnExchangedVolumeIsFoundOnADeviceChangeBelowLettersWithoutDrives) {
  // C is removable, so a device change reads its volume again. The new serial drops C's children
  // and moves the selection to its root.
  const std::string c = AddVolume('C', DRIVE_REMOVABLE, "OLD", 10);
  AddVolume('F', DRIVE_FIXED, "STAYS", 11);
  Tree().OpenPath("C:\\DATA\\SUB");
  changes_.clear();
  SetDrive({'C', c, DRIVE_REMOVABLE, "NEW", 12});
  AnnounceDeviceChange();
  peers::Settle(50);
  EXPECT_EQ(Tree().VolumeSerials('C'), 12u);
  EXPECT_EQ(Tree().FindNodeByPath("C:\\DATA\\"), nullptr) << "children dropped";
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\");
  EXPECT_EQ(changes_, std::vector<std::string>{"C:\\"});
  EXPECT_EQ(Node("F:\\")->text(0).toStdString(), "STAYS (F:)");
}

// The change waits in the queue while Reload runs. When Reload lets messages through, that change
// must not add D a second time.
TEST_F(DirTree, ADeviceChangeDuringAReloadAddsNoDriveTwice) {
  Tree();
  AddDrive('D');
  AnnounceDeviceChange();  // waits in the queue until the reload lets messages through
  Tree().Reload();
  peers::Settle(50);
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", " (D:)"}));
}

TEST_F(DirTree, AReloadAskedForDuringAReloadAddsNoDriveTwice) {
  Tree().OpenPath("c:\\data");
  AddDrive('D');
  // F5 pressed while the tree reads the drives again: the key waits in the
  // queue until the reload lets messages through.
  int nested = 0;
  // The queued lambda runs a nested Reload once the outer Reload lets messages through. Both
  // finish with D listed once, the selection kept and the lock back at 0.
  QMetaObject::invokeMethod(
      &Tree(), [&] { ++nested, Tree().Reload(); }, Qt::QueuedConnection);
  Tree().Reload();
  peers::Settle(50);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(Captions(Tree()), (std::vector<std::string>{" (C:)", " (D:)"}));
  EXPECT_EQ(Tree().GetSelectedPath(), "C:\\DATA\\");
  EXPECT_EQ(Tree().ChangeLock(), 0);
}

TEST_F(DirTree, ADestroyedTreeHearsOfNoMoreDeviceChanges) {
  // Once this tree is destroyed it must stop receiving device changes, while the other tree still
  // takes in D.
  Tree();
  tree_.reset();
  TDirTree other;
  other.HandleNeeded();
  AddDrive('D');
  AnnounceDeviceChange();  // must not reach the destroyed tree
  peers::Settle(50);
  EXPECT_EQ(Captions(other), (std::vector<std::string>{" (C:)", " (D:)"}));
}

// --- Shared folders ---

TEST_F(DirTree, SharedFoldersShowTheOverlayWhileSwitchedOn) {
  // Shares are read from a usershares folder whose one file names Data/Sub by path, plus an empty
  // exports file. Overlay index 0 marks a share and -1 marks none.
  MakeFolder(Native("usershares"));
  MakeFile(Native("usershares/data"), QByteArray("path=") + c_.c_str() + "/Data/Sub\n");
  MakeFile(Native("exports"));
  SetShareSources(Native("usershares"), Native("exports"));
  auto overlay = [&](const char* path) { return Node(path)->data(0, controls::OverlayIndexRole).toInt(); };

  Tree().OpenPath("C:\\DATA");
  EXPECT_EQ(overlay("C:\\DATA\\SUB\\"), -1) << "off at construction";
  Tree().SetShowShareOverlay(true);
  EXPECT_EQ(overlay("C:\\DATA\\SUB\\"), 0);
  EXPECT_EQ(overlay("C:\\DATA\\"), -1);
  EXPECT_EQ(overlay("C:\\"), -1);
  Expand("C:\\DATA\\SUB\\");
  EXPECT_EQ(overlay("C:\\DATA\\SUB\\DEEP\\"), -1) << "below a share is not shared";
  Tree().SetShowShareOverlay(false);
  EXPECT_EQ(overlay("C:\\DATA\\SUB\\"), -1);

  Tree().SetShowShareOverlay(true);
  Tree().Reload();
  EXPECT_EQ(overlay("C:\\DATA\\SUB\\"), 0) << "new nodes get their overlay";
  // Puts the share sources back so later tests read from the usual locations.
  SetShareSources("/var/lib/samba/usershares", "/etc/exports");
}

// --- Dropped files ---

class DirTreeDrops : public DirTree {
 protected:
  struct Drop {
    int x, y;
    std::string dir;
    std::vector<std::string> files;
    Qt::KeyboardModifiers shift;
  };

  // Drive S maps the source folder, so dropped files are reported with drive-letter paths. The
  // tree is shown with DATA open so its rows have screen positions.
  void SetUp() override {
    DirTree::SetUp();
    MakeFolder(Native("source"));
    SetDrive({'S', Native("source"), DRIVE_FIXED, {}, {}});
    Tree().resize(300, 300);
    Tree().OpenPath("C:\\DATA");
    Tree().show();
    Tree().OnDropFiles = [this](QObject*, int x, int y, const std::string& dir, const std::vector<std::string>& files,
                                Qt::KeyboardModifiers shift) {
      // The drop target is set while the handler runs.
      EXPECT_NE(Tree().DropTarget(), nullptr);
      drops_.push_back({x, y, dir, files, shift});
    };
  }

  // Drags files from another program over the tree and drops them at point.
  bool DropAt(QPoint point, const std::vector<std::string>& names,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& name : names) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(Native(name))));
    // A URL that is not a file is added to every drop and must be left out of the reported list.
    urls.push_back(QUrl("https://example.org/not-a-file"));
    data.setUrls(urls);
    QWidget* target = Tree().viewport();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    // A drop counts as taken only when it was accepted with the copy action.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  }

  std::vector<Drop> drops_;
};

TEST_F(DirTreeDrops, FilesDroppedOnAFolderReachOnDropFilesInDropOrder) {
  Tree().SetAcceptDropFiles(true);
  const QPoint point = Tree().visualItemRect(Node("C:\\DATA\\")).center();
  // Files keep their drop order. Of the modifiers given, only Shift reaches the handler.
  EXPECT_TRUE(DropAt(point, {"source/b.txt", "source/a.txt"}, Qt::ShiftModifier | Qt::KeypadModifier));
  ASSERT_EQ(drops_.size(), 1u);
  EXPECT_EQ(drops_[0].dir, "C:\\DATA\\");
  EXPECT_EQ(drops_[0].files, (std::vector<std::string>{"S:\\b.txt", "S:\\a.txt"}));
  EXPECT_EQ(QPoint(drops_[0].x, drops_[0].y), point);
  EXPECT_EQ(drops_[0].shift, Qt::ShiftModifier);
  EXPECT_EQ(Tree().DroppedFiles(), drops_[0].files);
  EXPECT_EQ(Tree().DropTarget(), nullptr) << "cleared afterwards";
}

TEST_F(DirTreeDrops, DropsOnEmptySpaceOrWhileNotAcceptedAreIgnored) {
  // A point 40 pixels below the last row hits no item. With drops switched off nothing is
  // accepted, and the accept setting survives RecreateWnd.
  Tree().SetAcceptDropFiles(true);
  const QRect last = Tree().visualItemRect(Node("C:\\EMPTY\\"));
  const QPoint below(last.center().x(), last.bottom() + 40);
  ASSERT_LT(below.y(), Tree().viewport()->height());
  ASSERT_EQ(Tree().itemAt(below), nullptr);
  EXPECT_FALSE(DropAt(below, {"source/a.txt"}));

  Tree().SetAcceptDropFiles(false);
  EXPECT_FALSE(DropAt(Tree().visualItemRect(Node("C:\\DATA\\")).center(), {"source/a.txt"}));
  EXPECT_TRUE(drops_.empty());

  Tree().SetAcceptDropFiles(true);
  Tree().RecreateWnd();
  EXPECT_TRUE(DropAt(Tree().visualItemRect(Node("C:\\DATA\\")).center(), {"source/a.txt"}))
      << "the setting survives a new window";
  EXPECT_EQ(drops_.size(), 1u);
}
