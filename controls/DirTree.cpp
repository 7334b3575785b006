/*
 * Shows a directory tree with one top-level node per drive. Folders are read lazily: a node gets
 * one placeholder child so it can show an expand button, and its real sub-folders are read when it
 * is expanded or opened by path. Each node carries its path twice, once as the disk spells it
 * (DiskPath) and once upper-cased (Record->Path), which is what path lookups compare. Selection
 * changes pass through Change, which does nothing while FChangeLock is nonzero or the tree is
 * being destroyed, and which remembers the last folder seen on each drive letter. OnFindDir,
 * OnAddDir and OnExpanding can replace the disk listing or refuse folders.
 */
#include "controls/DirTree.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>

#include "controls/DirTreeNode.h"
#include "controls/DirTreeText.h"
#include "platform/AnsiText.h"
#include "platform/Drives.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

using namespace platform;
using controls::DirNode;

namespace {

// The hourglass while a long operation runs.
class WaitCursor {
 public:
  // Override cursors stack, so nested WaitCursor objects restore the cursor in the right order.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// No critical-error dialog from an empty drive while a folder is read.
class QuietErrors {
 public:
  // Keeps the previous error mode so the destructor can put it back, even when an exception leaves
  // the scope.
  QuietErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~QuietErrors() { SetErrorMode(previous_); }

 private:
  UINT previous_;
};

// Returns the item's index in the system small-icon list, or 0 when the shell call fails;
// SHGFI_OPENICON in extraFlags asks for the open variant.
int SmallIcon(const std::string& path, UINT extraFlags = 0) {
  SHFILEINFOA info;
  return SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extraFlags) ? info.iIcon
                                                                                                       : 0;
}

// Takes the text after the last backslash: "C:\A\B" gives "B", but "C:\A\" gives "", so callers
// drop a trailing backslash first.
std::string LastComponent(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TDirTree::TDirTree(QWidget* AOwner) : QTreeWidget(AOwner) {
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setIconSize(QSize(16, 16));
  setItemDelegate(new controls::NodePainter(this));

  SHFILEINFOA info;
  // With SHGFI_SYSICONINDEX the shell returns the handle of the system image list, and the item
  // indices from SmallIcon point into it.
  FImages = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  // The Windows directory serves as a sample folder for the closed and open folder icons.
  FClosedFolderIcon = SmallIcon(windows);
  FOpenFolderIcon = SmallIcon(windows, SHGFI_OPENICON);

  FInitialDirectory = controls::CurrentDirectory();
  // Slot i belongs to drive letter 'A'+i and starts at that drive's root. The starting directory
  // then replaces the root for its own drive.
  for (int i = 0; i < 26; ++i) FLastDirs[i] = controls::DriveRoot(static_cast<char>('A' + i));
  if (const int current = controls::LetterIndex(FInitialDirectory); current >= 0)
    FLastDirs[current] = controls::UpperCase(FInitialDirectory);

  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { CurrentChanged(current); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ItemExpanded(item); });
}

TDirTree::~TDirTree() {
  // FDestroying is set before the nodes go, so Change and OnDeleteItem stay silent while
  // ClearNodes runs.
  FDestroying = true;
  FChangeLock = 0;
  ClearNodes();
  UnhookDeviceChanges();
}

// --- Settings ---

void TDirTree::SetDirTypes(TDirTypes Value) {
  // An unchanged value skips the costly reload.
  if (Value == FDirTypes) return;
  FDirTypes = Value;
  Reload();
}

void TDirTree::SetGoBelowRecycleBin(bool Value) {
  if (Value == FGoBelowRecycleBin) return;
  FGoBelowRecycleBin = Value;
  Reload();
}

void TDirTree::SetDriveTypes(TDriveTypes Value) {
  if (Value == FDriveTypes) return;
  FDriveTypes = Value;
  RefreshDrives();
}

// --- The window ---

void TDirTree::HandleNeeded() {
  if (!FHandle) CreateWnd();
}

void TDirTree::RecreateWnd() {
  if (!FHandle) return;
  DestroyWnd();
  CreateWnd();
}

// FHandle stands for the window existing. It is set first, because LoadDrives and OpenPath do
// nothing without it.
void TDirTree::CreateWnd() {
  FHandle = true;
  HookDeviceChanges();
  if (FReadOnStart) LoadDrives();
  if (FReopen) {
    FReopen = false;
    // Empty when a placeholder was selected: nothing to open.
    if (!FSavedPath.empty()) OpenPath(FSavedPath);
  }
  ApplyAcceptDropFiles();
}

// The selection is saved before ClearNodes empties the tree, so that CreateWnd can open it again.
void TDirTree::DestroyWnd() {
  viewport()->setAcceptDrops(false);
  FReopen = true;
  FSavedPath = GetSelectedPath();
  ClearNodes();
  UnhookDeviceChanges();
  FHandle = false;
}

void TDirTree::showEvent(QShowEvent* event) {
  HandleNeeded();
  QTreeWidget::showEvent(event);
}

// Opens the starting directory when it still exists as a folder, and the process's current
// directory otherwise.
void TDirTree::Loaded() {
  const DWORD attributes = GetFileAttributesA(FInitialDirectory.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    OpenPath(FInitialDirectory);
  } else if (const std::string current = controls::CurrentDirectory(); !current.empty()) {
    OpenPath(current);
  }
}

// --- Drives ---

DWORD TDirTree::GetDriveMask() const {
  // Bit i of the mask is drive 'A'+i. Bits are cleared for drives whose type is not in
  // FDriveTypes.
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const UINT type = GetDriveTypeA(controls::DriveRoot(static_cast<char>('A' + i)).c_str());
    if (type == DRIVE_NO_ROOT_DIR || type > DRIVE_RAMDISK) continue;
    // Indexed by the GetDriveTypeA result: 0 unknown, 1 no root, 2 removable, 3 fixed, 4 remote, 5
    // CD-ROM, 6 RAM disk. The check above keeps the index within 0 to 6.
    static constexpr TDriveType kMember[] = {TDriveType::drtUnknown, TDriveType::drtUnknown, TDriveType::drtRemovable,
                                             TDriveType::drtFixed,   TDriveType::drtRemote,  TDriveType::drtCDRom,
                                             TDriveType::drtRamDisk};
    if (!FDriveTypes.Contains(kMember[type])) mask &= ~(1u << i);
  }
  return mask;
}

void TDirTree::LoadDrives() {
  // A load asked for while this one lets messages through (F5 pressed again)
  // is this one: the drive table is read after that pass.
  if (!FHandle || FLoadingDrives) return;
  WaitCursor wait;
  {
    ChangeLockHold hold(*this);
    UpdateBracket bracket(*this);
    const QScopedValueRollback loading(FLoadingDrives, true);
    ClearNodes();
    ProcessMessages();
    const DWORD mask = GetDriveMask();
    // Records the drive mask that the tree now shows.
    FKnownDrives = mask;
    for (int i = 0; i < 26; ++i) {
      if (!(mask & (1u << i))) continue;
      const std::string root = controls::DriveRoot(static_cast<char>('A' + i));
      // OnAddDir can refuse a drive root just as it can refuse a folder.
      if (!AcceptFolder(root)) continue;
      AddDriveChildren(AddDriveNode(root));
    }
  }
  // Runs after the inner block has closed, so the scroll happens once the bracket and lock are
  // over.
  if (Selected()) scrollToItem(Selected());
}

// Drives whose medium may be slow or absent only get a placeholder.
void TDirTree::AddDriveChildren(QTreeWidgetItem* Node) {
  const UINT type = GetDriveTypeA(NodeData(Node)->Path.c_str());
  // Fixed, remote and RAM drives are probed and get a placeholder only if they hold an acceptable
  // folder. Other drives, or every drive with FFastLoad, get a placeholder without any disk
  // access.
  if (!FFastLoad && (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK))
    ProbeChildren(Node);
  else
    AddPlaceholder(Node);
}

QTreeWidgetItem* TDirTree::AddDriveNode(const std::string& Root) { return MakeDriveNode(Root, topLevelItemCount()); }

QTreeWidgetItem* TDirTree::MakeDriveNode(const std::string& Root, int Index) {
  // Index lets a drive node be put back at its own place among the drives.
  auto* node = new DirNode(this);
  // The volume is read for every drive, removable ones included, so that the
  // first selection on a drive does not count as an exchanged medium.
  node->setText(0, FromAnsi(VolumeCaption(Root.empty() ? '?' : Root[0])));
  insertTopLevelItem(Index, node);
  AttachRecord(node, controls::UpperCase(Root), nullptr);
  SetNodeIcons(node, SmallIcon(Root));
  return node;
}

// Builds "LABEL (C:)", or "(C:)" when no volume answers, and records the volume serial for the
// drive's letter. For removable and remote drives, a non-empty shell display name replaces this
// caption.
std::string TDirTree::VolumeCaption(char Letter) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  const std::string root = controls::DriveRoot(letter);
  std::string label;
  const DWORD serial = controls::VolumeSerial(letter, &label);
  std::string caption = serial == controls::kNoVolume ? "(" + std::string(1, letter) + ":)"
                                                       : label + " (" + std::string(1, letter) + ":)";
  if (const int index = controls::LetterIndex(root); index >= 0) FVolumeSerials[index] = serial;
  const UINT type = GetDriveTypeA(root.c_str());
  SHFILEINFOA info;
  // A drive the shell cannot name keeps the volume's caption rather than none.
  if ((type == DRIVE_REMOVABLE || type == DRIVE_REMOTE) &&
      SHGetFileInfoA(root, 0, &info, sizeof info, SHGFI_DISPLAYNAME) && !info.szDisplayName.empty())
    caption = info.szDisplayName;
  return caption;
}

// --- Folders ---

bool TDirTree::AcceptFolder(const std::string& Path) {
  if (!FGoBelowRecycleBin) {
    const QString lower = FromAnsi(Path).toLower();
    qsizetype found = lower.indexOf("\\recycled\\");
    if (found < 0) found = lower.indexOf("\\recycler\\");
    // Below the recycle bin, not the bin itself.
    if (found >= 0 && found + 1 < lower.size() - 9) return false;
  }
  bool add = true;
  // The handler may set add to false to leave the folder out.
  if (OnAddDir) OnAddDir(this, Path, add);
  return add;
}

// dtAll accepts everything. Otherwise every hidden, system or archive flag on the folder must be
// allowed by its own type, and a folder with none of those flags needs dtNormal. For example,
// hidden plus archive needs both dtHidden and dtArchive.
bool TDirTree::MatchesDirTypes(DWORD Attr) const {
  if (FDirTypes.Contains(TDirType::dtAll)) return true;
  const bool hidden = Attr & FILE_ATTRIBUTE_HIDDEN;
  const bool system = Attr & FILE_ATTRIBUTE_SYSTEM;
  const bool archive = Attr & FILE_ATTRIBUTE_ARCHIVE;
  if ((hidden && !FDirTypes.Contains(TDirType::dtHidden)) || (system && !FDirTypes.Contains(TDirType::dtSystem)) ||
      (archive && !FDirTypes.Contains(TDirType::dtArchive)))
    return false;
  return FDirTypes.Contains(TDirType::dtNormal) || hidden || system || archive;
}

// Visits the node's entries until Visit returns false. With OnFindDir set, the handler gives the
// first entry (true) and then each next one (false), and a result other than 0 ends the listing.
// The find handle is closed at the end whichever source was used.
void TDirTree::Enumerate(const QTreeWidgetItem* Node, const std::function<bool(const TDirRec&)>& Visit) {
  QuietErrors quiet;
  TDirRec rec;
  if (OnFindDir) {
    const std::string path = NodeData(Node)->Path;
    int result = 0;
    OnFindDir(this, path, rec, result, true);
    while (result == 0) {
      rec.Reserved = 0;
      if (!Visit(rec)) break;
      OnFindDir(this, path, rec, result, false);
    }
  } else {
    // DiskPath ends in a backslash, so "*.*" appended to it lists the folder's own entries.
    rec.FindHandle = FindFirstFileA((DiskPath(Node) + "*.*").c_str(), &rec.FindData);
    for (bool found = rec.FindHandle != INVALID_HANDLE_VALUE; found;
         found = FindNextFileA(rec.FindHandle, &rec.FindData)) {
      rec.Attr = static_cast<std::int32_t>(rec.FindData.dwFileAttributes);
      rec.Name = rec.FindData.cFileName;
      rec.Reserved = 0;
      if (!Visit(rec)) break;
    }
  }
  if (rec.FindHandle != 0 && rec.FindHandle != INVALID_HANDLE_VALUE) FindClose(rec.FindHandle);
}

bool TDirTree::Acceptable(const std::string& Path, const TDirRec& Rec) {
  // Keeps only real sub-folders, leaving out "." and "..". AcceptFolder gets the path with a
  // trailing backslash, as the recycle-bin check needs.
  return (Rec.Attr & FILE_ATTRIBUTE_DIRECTORY) && Rec.Name != "." && Rec.Name != ".." &&
         AcceptFolder(Path + Rec.Name + "\\") && MatchesDirTypes(static_cast<DWORD>(Rec.Attr));
}

std::vector<std::string> TDirTree::SubFolderNames(const QTreeWidgetItem* Node) {
  const std::string path = NodeData(Node)->Path;
  std::vector<std::string> names;
  Enumerate(Node, [&](const TDirRec& rec) {
    if (Acceptable(path, rec)) names.push_back(rec.Name);
    return true;
  });
  // Case-insensitive order; names that compare equal keep the order in which they were listed.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return FromAnsi(a).compare(FromAnsi(b), Qt::CaseInsensitive) < 0;
  });
  return names;
}

// takeChildren removes the placeholder before the real children are added. The children inherit
// the parent's Data pointer, and ChildrenRead makes a second call do nothing.
void TDirTree::LoadChildren(QTreeWidgetItem* Node) {
  TDirNodeData* record = NodeData(Node);
  if (!record || record->ChildrenRead) return;
  void* data = record->Data;
  qDeleteAll(Node->takeChildren());
  record->ChildrenRead = true;
  const std::string disk = DiskPath(Node);
  for (const std::string& name : SubFolderNames(Node)) AddFolderNode(Node, disk + name, data);
}

// Brings a folder that was read before in line with the disk. Children whose names are gone are
// deleted, and new names are inserted in sorted order. Names are matched exactly against the
// trailing component of each child's disk path.
void TDirTree::ReadChildrenAgain(QTreeWidgetItem* Node) {
  const TDirNodeData* record = NodeData(Node);
  if (!record || !record->ChildrenRead) return;
  std::vector<std::string> names = SubFolderNames(Node);
  std::vector<QTreeWidgetItem*> gone;
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    std::string disk = DiskPath(child);
    // Drops the trailing backslash so LastComponent yields the folder's name.
    disk.pop_back();
    const auto found = std::find(names.begin(), names.end(), LastComponent(disk));
    if (found == names.end()) {
      gone.push_back(child);
      continue;
    }
    // Each matched name is removed, so the names left at the end are the new folders.
    names.erase(found);
    // Read without sub-folders: probed again, for any made since.
    if (child->childCount() == 0) NodeData(child)->ChildrenRead = false;
  }
  // When the selection lies in a deleted subtree, it is moved to Node before the deletion. This
  // happens under the lock, and a single Change is reported afterwards.
  const bool inside = std::any_of(gone.begin(), gone.end(), [this](const QTreeWidgetItem* child) {
    return IsWithin(Selected(), child);
  });
  {
    ChangeLockHold hold(*this);
    if (inside) setCurrentItem(Node);
    qDeleteAll(gone);
  }
  const std::string disk = DiskPath(Node);
  for (const std::string& name : names) {
    int at = 0;
    while (at < Node->childCount() && Node->child(at)->text(0).compare(FromAnsi(name), Qt::CaseInsensitive) <= 0) ++at;
    QTreeWidgetItem* added = AddFolderNode(Node, disk + name, record->Data);
    // AddFolderNode always appends, so the node is moved to its sorted place.
    Node->removeChild(added);
    Node->insertChild(at, added);
  }
  if (inside) Change(Node);
}

// Stops at the first acceptable sub-folder and adds a single placeholder, so the expand button
// shows without reading the whole folder.
void TDirTree::ProbeChildren(QTreeWidgetItem* Node) {
  const TDirNodeData* record = NodeData(Node);
  if (!record || record->ChildrenRead) return;
  const std::string path = record->Path;
  bool found = false;
  Enumerate(Node, [&](const TDirRec& rec) {
    found = Acceptable(path, rec);
    return !found;
  });
  if (found) AddPlaceholder(Node);
}

// One placeholder is enough for an expand button.
void TDirTree::AddPlaceholder(QTreeWidgetItem* Node) {
  // A placeholder is a DirNode without a record, so NodeData returns null for it and
  // GetSelectedPath returns "".
  if (Node->childCount() > 0) return;
  auto* placeholder = new DirNode(this);
  placeholder->setData(0, controls::OverlayIndexRole, -1);
  Node->addChild(placeholder);
}

// Refreshes a folder that was read before, reads one that was not, then probes each child so that
// only children with sub-folders get an expand button. Expansion is refused when there are no
// children, and OnExpanding may also refuse it.
bool TDirTree::CanExpand(QTreeWidgetItem* Node) {
  {
    WaitCursor wait;
    // A folder read before is read again, so that what changed on the disk shows.
    ReadChildrenAgain(Node);
    LoadChildren(Node);
    for (int i = 0; i < Node->childCount(); ++i) ProbeChildren(Node->child(i));
  }
  bool allow = Node->childCount() > 0;
  if (allow && OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}

// Qt reports an expansion before it is drawn: the children are read here, in
// time, and a refused expansion is taken back without telling anyone.
void TDirTree::ItemExpanded(QTreeWidgetItem* Node) {
  if (CanExpand(Node)) return;
  // Blocking signals keeps the collapse from being reported as itemCollapsed.
  const QSignalBlocker quiet(this);
  Node->setExpanded(false);
}

QTreeWidgetItem* TDirTree::AddFolderNode(QTreeWidgetItem* Parent, const std::string& Path, void* Data) {
  // The caption and the disk path use the spelling on disk. The record path gets a trailing
  // backslash, as every folder path in the tree has.
  const std::string disk = TrueCasePath(Path);
  auto* node = new DirNode(this);
  node->setText(0, FromAnsi(LastComponent(disk)));
  Parent->addChild(node);
  AttachRecord(node, disk + '\\', Data);
  SetNodeIcons(node, SmallIcon(disk + '\\'));
  return node;
}

std::string TDirTree::TrueCasePath(const std::string& Path) {
  // Assumes a "X:\" prefix and looks up each component after it. For example, "c:\program files"
  // becomes "C:\Program Files" when the folder exists with that spelling. Components not found are
  // kept as given, empty ones from doubled backslashes are dropped, and no trailing backslash is
  // added.
  if (Path.size() < 3) return Path;
  QuietErrors quiet;
  std::string result = controls::DriveRoot(Path[0]);
  for (std::size_t start = 3; start < Path.size();) {
    std::size_t end = Path.find('\\', start);
    if (end == std::string::npos) end = Path.size();
    std::string name = Path.substr(start, end - start);
    if (!name.empty()) {
      // Adds a separator only when the result does not already end in one, as the drive root does.
      if (result.back() != '\\') result += '\\';
      WIN32_FIND_DATAA found;
      // A name holding wildcards would be searched as a pattern: it stays as given.
      const HANDLE search = name.find_first_of("*?") == std::string::npos
                                ? FindFirstFileA((result + name).c_str(), &found)
                                : INVALID_HANDLE_VALUE;
      if (search != INVALID_HANDLE_VALUE) {
        name = found.cFileName;
        FindClose(search);
      }
      result += name;
    }
    start = end + 1;
  }
  return result;
}

// --- Records and pictures ---

TDirNodeData* TDirTree::NodeData(const QTreeWidgetItem* Node) {
  // Null for items that are not DirNodes and for placeholders, which carry no record.
  const auto* node = dynamic_cast<const DirNode*>(Node);
  return node ? node->Record.get() : nullptr;
}

std::string TDirTree::DiskPath(const QTreeWidgetItem* Node) {
  const auto* node = dynamic_cast<const DirNode*>(Node);
  return node ? node->DiskPath : std::string();
}

void TDirTree::AttachRecord(QTreeWidgetItem* Node, const std::string& DiskPath, void* Data) {
  // Callers pass only nodes made as DirNode, which makes the static_cast hold. The upper-cased
  // Path is what FindLevel and OpenPath compare, and the disk spelling is kept in DiskPath.
  auto* node = static_cast<DirNode*>(Node);
  node->DiskPath = DiskPath;
  node->Record = std::make_unique<TDirNodeData>();
  node->Record->Path = controls::UpperCase(DiskPath);
  node->Record->Data = Data;
  node->setData(0, controls::OverlayIndexRole, FShowShareOverlay ? GetShareOverlayIndex(Node) : -1);
}

void TDirTree::SetNodeIcons(QTreeWidgetItem* Node, int ImageIndex) {
  Node->setData(0, controls::ImageIndexRole, ImageIndex);
  // The folder icon maps straight to the open-folder icon. Any other icon asks the shell for the
  // open variant of the path.
  const int selected = ImageIndex == FClosedFolderIcon ? FOpenFolderIcon : SmallIcon(DiskPath(Node), SHGFI_OPENICON);
  Node->setData(0, controls::SelectedIndexRole, selected);
  if (OnGetIcon) OnGetIcon(this, Node);
}

void TDirTree::NodeDeleted(QTreeWidgetItem* Node) {
  // Clears FDropTarget so it never points at a deleted node.
  if (Node == FDropTarget) FDropTarget = nullptr;
  if (!FDestroying && OnDeleteItem) OnDeleteItem(this, Node);
}

// --- Paths ---

QTreeWidgetItem* TDirTree::FindLevel(QTreeWidgetItem* Parent, const std::string& Prefix, bool IgnoreCase) const {
  // A null Parent searches the drive nodes.
  const int count = Parent ? Parent->childCount() : topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* node = Parent ? Parent->child(i) : topLevelItem(i);
    const TDirNodeData* record = NodeData(node);
    if (record && (IgnoreCase ? platform::SameText(record->Path, Prefix) : record->Path == Prefix)) return node;
  }
  return nullptr;
}

// "?" is what GetSelectedPath returns with no selection, so it opens nothing. A path that does not
// exist falls back to the root of the current directory's drive. Each prefix is then matched and
// read in turn: "C:\A\B\" visits "C:\", "C:\A\" and "C:\A\B\". A missing level stops the walk
// without changing the selection.
void TDirTree::OpenPath(const std::string& Path) {
  if (Path.empty()) throw EDirTreeError("Invalid Path Name");
  if (Path == "?") return;
  std::string path = Path.back() == '\\' ? Path : Path + '\\';
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::string current = controls::CurrentDirectory();
    if (current.empty()) return;
    path = current.substr(0, 1) + ":\\";
  }
  HandleNeeded();
  WaitCursor wait;
  UpdateBracket bracket(*this);
  path = controls::UpperCase(path);
  QTreeWidgetItem* node = nullptr;
  for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    QTreeWidgetItem* level = FindLevel(node, path.substr(0, slash + 1), true);
    if (!level) return;
    node = level;
    LoadChildren(node);
  }
  if (!node) return;
  setCurrentItem(node);
  MakeVisible(node);
}

void TDirTree::MakeVisible(QTreeWidgetItem* Node) {
  std::vector<QTreeWidgetItem*> ancestors;
  for (QTreeWidgetItem* parent = Node->parent(); parent; parent = parent->parent()) ancestors.push_back(parent);
  // Ancestors are expanded from the drive downward, and each expansion reads that folder's
  // children.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) (*it)->setExpanded(true);
  scrollToItem(Node);
}

QTreeWidgetItem* TDirTree::FindNodeByPath(const std::string& Path) const {
  const std::string path = controls::UpperCase(Path);
  QTreeWidgetItem* node = nullptr;
  for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    node = FindLevel(node, path.substr(0, slash + 1), false);
    if (!node) return nullptr;
  }
  return node;
}

// Returns "?" with no selection, "" for a placeholder, and otherwise the upper-cased path ending
// in a backslash.
std::string TDirTree::GetSelectedPath() const {
  const QTreeWidgetItem* node = Selected();
  if (!node) return "?";
  const TDirNodeData* record = NodeData(node);
  return record ? record->Path : std::string();
}

void TDirTree::ResetNode(QTreeWidgetItem* Node) {
  TDirNodeData* record = NodeData(Node);
  if (!record) return;
  // Node itself does not count as inside, so its own selection stays put and no extra Change is
  // sent.
  const bool inside = Selected() != Node && IsWithin(Selected(), Node);
  {
    ChangeLockHold hold(*this);
    if (inside) setCurrentItem(Node);
    // Closed quietly, so that no blank placeholder row shows below it.
    const QSignalBlocker quiet(this);
    Node->setExpanded(false);
    // The children are dropped and ChildrenRead is cleared, so the next expansion reads the folder
    // afresh; ProbeChildren restores the expand button.
    qDeleteAll(Node->takeChildren());
    record->ChildrenRead = false;
    ProbeChildren(Node);
  }
  if (inside) Change(Node);
}

void TDirTree::ClearNodes() {
  {
    ChangeLockHold hold(*this);
    // The lock silences the currentItemChanged that clear() raises; the single Change below
    // reports the result.
    clear();
  }
  Change(Selected());
}

// True when Item is Node or lies below it; a null Item gives false.
bool TDirTree::IsWithin(const QTreeWidgetItem* Item, const QTreeWidgetItem* Node) {
  while (Item && Item != Node) Item = Item->parent();
  return Item && Item == Node;
}

// --- Changes ---

void TDirTree::CurrentChanged(QTreeWidgetItem* Node) {
  // Qt moves the current node without selecting it when the current one is deleted.
  if (Node && !Node->isSelected()) Node->setSelected(true);
  Change(Node);
}

void TDirTree::Change(QTreeWidgetItem* Node) {
  if (FChangeLock != 0 || FDestroying) return;
  // The rest works on the node that MediaCheck returns. A node without a record, or whose path
  // starts with no letter, leaves FLastDirs unchanged.
  Node = MediaCheck(Node);
  if (const TDirNodeData* record = NodeData(Node)) {
    if (const int index = controls::LetterIndex(record->Path); index >= 0) FLastDirs[index] = record->Path;
  }
  if (OnChange) OnChange(this, Node);
}

void TDirTree::Reload() {
  // The selection is saved first because LoadDrives clears every node.
  const std::string remembered = GetSelectedPath();
  LoadDrives();
  // A selected placeholder leaves nothing to open.
  if (!remembered.empty()) {
    OpenPath(remembered);
    // When the folder is gone, the drive's root is tried, e.g. "C:\" from "C:\A\".
    if (topLevelItemCount() > 0 && !Selected()) OpenPath(remembered.substr(0, 3));
  }
  if (Selected() || topLevelItemCount() == 0) return;
  try {
    QTreeWidgetItem* drive = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
      drive = topLevelItem(i);
      const QTreeWidgetItem* first = drive->child(0);
      // Stops at the first drive with no child or whose first child has had its folder read; if
      // none stops the loop, the last drive is used.
      if (!first || (NodeData(first) && NodeData(first)->ChildrenRead)) break;
    }
    const std::string entry = LastDirs(NodeData(drive)->Path[0]);
    OpenPath(entry);
    // The entry of the starting directory has no trailing backslash.
    if (GetSelectedPath() != controls::UpperCase(entry.back() == '\\' ? entry : entry + '\\')) {
      if (Selected() != drive)
        setCurrentItem(drive);
      else
        Change(drive);
    }
  } catch (...) {
  }
}

const std::string& TDirTree::LastDirs(char Letter) const {
  // Returned for characters that are not drive letters, so the reference never dangles.
  static const std::string none;
  const int index = controls::LetterIndex(std::string(1, Letter));
  return index >= 0 ? FLastDirs[index] : none;
}

DWORD TDirTree::VolumeSerials(char Letter) const {
  const int index = controls::LetterIndex(std::string(1, Letter));
  // 0 for characters that are not drive letters.
  return index >= 0 ? FVolumeSerials[index] : 0;
}
