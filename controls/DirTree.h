#pragma once
// TDirTree: a tree of the drives in the platform's drive table and, below
// them, their folders. Folders are read lazily: a folder's sub-folders are
// enumerated when it is first expanded or opened, and again whenever it is
// expanded, so that folders made or removed meanwhile show; each new folder is
// only probed for one acceptable sub-folder, so that an expand button appears
// only where there is something to expand.
//
// Node paths are upper case with a trailing backslash (C:\, C:\DATA\); the
// platform layer resolves them to the real folders. The tree follows drives
// that come and go and volumes that are exchanged, can mark folders shared on
// the network, and takes files dropped from other programs onto a folder.

#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/EnumSet.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/Icons.h"
#include "platform/Messages.h"

enum class TDirType { dtReadOnly, dtHidden, dtSystem, dtArchive, dtNormal, dtAll };
using TDirTypes = platform::EnumSet<TDirType>;

enum class TDriveType { drtUnknown, drtRemovable, drtFixed, drtRemote, drtCDRom, drtRamDisk };
using TDriveTypes = platform::EnumSet<TDriveType>;

// One entry of a folder enumeration; cleared before each enumeration.
struct TDirRec {
  std::int32_t Attr = 0;  // folder 0x10, hidden 0x02, system 0x04, archive 0x20, read-only 0x01
  std::string Name;
  platform::HANDLE FindHandle = 0;  // closed when the enumeration ends, also one a handler opened
  platform::WIN32_FIND_DATAA FindData;
  std::int32_t Reserved = 0;
};

// The record of every real node; placeholders have none.
struct TDirNodeData {
  std::string Path;           // upper case, trailing backslash
  bool ChildrenRead = false;  // the sub-folders are child nodes
  void* Data = nullptr;       // the caller's; a folder takes its parent's, drives have none
};

// A refused call; the message is meant for the user.
class EDirTreeError : public Exception {
 public:
  using Exception::Exception;
};

using TAddFileEvent = std::function<void(QObject* Sender, const std::string& AFileName, bool& DoAdd)>;
// Replaces the enumeration of a folder (APath, with its trailing backslash):
// called with AFirst true, then false for each next entry; the handler fills
// ARec and sets AResult to 0 for an entry, to non-zero when there is none left.
using TFindDirEvent =
    std::function<void(QObject* Sender, const std::string& APath, TDirRec& ARec, int& AResult, bool AFirst)>;
using TTVChangedEvent = std::function<void(QObject* Sender, QTreeWidgetItem* Node)>;
using TTVExpandingEvent = std::function<void(QObject* Sender, QTreeWidgetItem* Node, bool& AllowExpansion)>;
// aDropDir is the target folder's path (empty for a node without record);
// Shift holds only Qt::ShiftModifier, Qt::AltModifier and Qt::ControlModifier.
using TDropFilesEvent =
    std::function<void(QObject* Sender, int X, int Y, const std::string& aDropDir,
                       const std::vector<std::string>& aDropFiles, Qt::KeyboardModifiers Shift)>;

namespace controls {

class DirNode;

// A node's pictures, as item data of column 0: indexes into the system small
// icon list (TDirTree::Images()), 0 for none. The overlay index is 0 for the
// shared-folder emblem and -1 for no overlay.
enum DirNodeRole { ImageIndexRole = Qt::UserRole, SelectedIndexRole, OverlayIndexRole };

}  // namespace controls

class TDirTree : public QTreeWidget {
 public:
  explicit TDirTree(QWidget* AOwner = nullptr);
  ~TDirTree() override;

  // Settings.
  bool ReadOnStart() const { return FReadOnStart; }  // load the drives when the window is created
  void SetReadOnStart(bool Value) { FReadOnStart = Value; }
  TDirTypes DirTypes() const { return FDirTypes; }
  void SetDirTypes(TDirTypes Value);  // reloads when changed
  bool GoBelowRecycleBin() const { return FGoBelowRecycleBin; }
  void SetGoBelowRecycleBin(bool Value);  // reloads when changed
  bool FastLoad() const { return FFastLoad; }  // probe no drive at all while loading
  void SetFastLoad(bool Value) { FFastLoad = Value; }
  const std::string& InitialDirectory() const { return FInitialDirectory; }
  void SetInitialDirectory(const std::string& Value) { FInitialDirectory = Value; }
  TDriveTypes DriveTypes() const { return FDriveTypes; }
  void SetDriveTypes(TDriveTypes Value);  // refreshes the drives when changed
  bool ShowShareOverlay() const { return FShowShareOverlay; }
  void SetShowShareOverlay(bool Value);
  bool AcceptDropFiles() const { return FAcceptDropFiles; }
  void SetAcceptDropFiles(bool Value);

  // Events; the sender is this tree.
  TAddFileEvent OnAddDir;    // each drive root and folder that may be shown; clear DoAdd to leave it out
  TFindDirEvent OnFindDir;   // replaces the platform's folder search
  TTVChangedEvent OnGetIcon;  // after a node's pictures were set; may change them
  TTVChangedEvent OnDeleteItem;  // a node is being deleted; its record is already gone
  TDropFilesEvent OnDropFiles;
  TTVChangedEvent OnChange;  // a newly selected node (null when the tree was emptied)
  std::function<void(QObject* Sender)> OnClick;
  TTVExpandingEvent OnExpanding;  // may refuse an expansion

  // Once the settings are made: opens InitialDirectory when that folder
  // exists, else the current directory.
  void Loaded();
  // Selects the node of a folder, loading the levels on the way. A folder that
  // does not exist opens the current drive's root; a path whose levels are not
  // all in the tree leaves the selection as it was; "?" is ignored. Throws
  // EDirTreeError "Invalid Path Name" for an empty path.
  void OpenPath(const std::string& Path);
  // The selected node's path; "?" when nothing is selected, empty for a placeholder.
  std::string GetSelectedPath() const;
  // Rebuilds the drive nodes and restores the selection.
  void Reload();

  // The window: created when the tree is shown or a path is opened; the drives
  // are loaded then. Re-creating it keeps the selected path.
  bool HandleAllocated() const { return FHandle; }
  void HandleNeeded();
  void RecreateWnd();

  // The loading steps.
  void LoadDrives();
  // The drive letters (bit 0 = A) whose type DriveTypes admits.
  platform::DWORD GetDriveMask() const;
  QTreeWidgetItem* AddDriveNode(const std::string& Root);
  // As AddDriveNode, but in letter order among the drive nodes.
  QTreeWidgetItem* InsertDriveNode(const std::string& Root);
  // "LABEL (X:)", " (X:)" without a label, "(X:)" when the volume cannot be
  // read, the shell's name for removable and remote drives; records the serial.
  std::string VolumeCaption(char Letter);
  // False below a recycle-bin folder (unless GoBelowRecycleBin) or when OnAddDir refuses.
  bool AcceptFolder(const std::string& Path);
  bool MatchesDirTypes(platform::DWORD Attr) const;
  void LoadChildren(QTreeWidgetItem* Node);
  // A read node's folder read again: the nodes of sub-folders still there stay
  // as they are (read, open, selected), those gone go, new ones join in their
  // sorted place; a child read without sub-folders is to be probed again.
  void ReadChildrenAgain(QTreeWidgetItem* Node);
  // Gives an unread node a placeholder child when it has an acceptable sub-folder.
  void ProbeChildren(QTreeWidgetItem* Node);
  // Runs before every expansion: reads the node (again, when read before) and probes its children.
  bool CanExpand(QTreeWidgetItem* Node);
  QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* Parent, const std::string& Path, void* Data);
  // The path with each component spelled as stored, without trailing backslash.
  static std::string TrueCasePath(const std::string& Path);
  // The node of an exact upper-case path, loading nothing; null when a level is missing.
  QTreeWidgetItem* FindNodeByPath(const std::string& Path) const;
  // Drops the children and probes again; a selection inside moves to the node.
  void ResetNode(QTreeWidgetItem* Node);
  void ClearNodes();
  // Adds the drives that came and deletes those that went; true when any did.
  bool RefreshDrives();
  // Re-reads the highest drive whose volume changed.
  void CheckMediaChange();
  int GetShareOverlayIndex(QTreeWidgetItem* Node) const;

  // The change notification: the media check, LastDirs, then OnChange.
  // Nothing happens while ChangeLock is held.
  void Change(QTreeWidgetItem* Node);
  // A click: OnClick, or the change notification when the drive's volume changed.
  void Click();

  static TDirNodeData* NodeData(const QTreeWidgetItem* Node);
  QTreeWidgetItem* Selected() const { return currentItem(); }
  // The node that files are being dropped on, while OnDropFiles runs.
  QTreeWidgetItem* DropTarget() const { return FDropTarget; }
  platform::HIMAGELIST Images() const { return FImages; }
  int ClosedFolderIcon() const { return FClosedFolderIcon; }
  int OpenFolderIcon() const { return FOpenFolderIcon; }
  const std::string& LastDirs(char Letter) const;
  platform::DWORD VolumeSerials(char Letter) const;
  platform::DWORD KnownDrives() const { return FKnownDrives; }
  int ChangeLock() const { return FChangeLock; }
  const std::vector<std::string>& DroppedFiles() const { return FDroppedFiles; }

 protected:
  void showEvent(QShowEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class controls::DirNode;

  // The tree is not repainted until the outermost bracket closes.
  class UpdateBracket {
   public:
    explicit UpdateBracket(TDirTree& tree) : tree_(tree) {
      if (tree_.FUpdateCount++ == 0) tree_.setUpdatesEnabled(false);
    }
    ~UpdateBracket() {
      if (--tree_.FUpdateCount == 0) tree_.setUpdatesEnabled(true);
    }

   private:
    TDirTree& tree_;
  };

  void CreateWnd();
  void DestroyWnd();
  // Holds ChangeLock for its lifetime.
  class ChangeLockHold {
   public:
    explicit ChangeLockHold(TDirTree& tree) : tree_(tree) { --tree_.FChangeLock; }
    ~ChangeLockHold() { ++tree_.FChangeLock; }

   private:
    TDirTree& tree_;
  };
  void NodeDeleted(QTreeWidgetItem* Node);
  void ItemExpanded(QTreeWidgetItem* Node);
  void CurrentChanged(QTreeWidgetItem* Node);

  QTreeWidgetItem* MakeDriveNode(const std::string& Root, int Index);
  void AddDriveChildren(QTreeWidgetItem* Node);
  // The record's path is the upper-case form of the folder's path on disk.
  void AttachRecord(QTreeWidgetItem* Node, const std::string& DiskPath, void* Data);
  static std::string DiskPath(const QTreeWidgetItem* Node);
  void SetNodeIcons(QTreeWidgetItem* Node, int ImageIndex);
  void AddPlaceholder(QTreeWidgetItem* Node);
  // The acceptable sub-folders of a node's folder, sorted as the tree shows them.
  std::vector<std::string> SubFolderNames(const QTreeWidgetItem* Node);
  // Enumerates a node's folder and hands each entry to Visit until it answers false.
  void Enumerate(const QTreeWidgetItem* Node, const std::function<bool(const TDirRec&)>& Visit);
  bool Acceptable(const std::string& Path, const TDirRec& Rec);
  QTreeWidgetItem* FindLevel(QTreeWidgetItem* Parent, const std::string& Prefix, bool IgnoreCase) const;
  void MakeVisible(QTreeWidgetItem* Node);
  // Item is Node or lies below it.
  static bool IsWithin(const QTreeWidgetItem* Item, const QTreeWidgetItem* Node);

  QTreeWidgetItem* MediaCheck(QTreeWidgetItem* Node);
  void RereadDrive(QTreeWidgetItem* Drive);
  void HookDeviceChanges();
  void UnhookDeviceChanges();
  void DeviceChanged();
  void ApplyAcceptDropFiles();
  void UpdateOverlays(QTreeWidgetItem* Node);
  bool CarriesFiles(const QDropEvent* event) const;

  // Settings.
  bool FReadOnStart = true;
  TDirTypes FDirTypes{TDirType::dtNormal, TDirType::dtAll};
  bool FGoBelowRecycleBin = false;
  bool FFastLoad = false;
  std::string FInitialDirectory;
  TDriveTypes FDriveTypes{TDriveType::drtUnknown, TDriveType::drtRemovable, TDriveType::drtFixed,
                          TDriveType::drtRemote,  TDriveType::drtCDRom,     TDriveType::drtRamDisk};
  bool FShowShareOverlay = false;
  bool FAcceptDropFiles = false;

  // State.
  platform::HIMAGELIST FImages = nullptr;  // shared with the system, never owned
  int FClosedFolderIcon = 0;
  int FOpenFolderIcon = 0;
  std::array<std::string, 26> FLastDirs;
  std::array<platform::DWORD, 26> FVolumeSerials{};
  platform::DWORD FKnownDrives = 0;
  int FChangeLock = 0;  // negative while held
  int FUpdateCount = 0;
  bool FHandle = false;
  bool FReopen = false;
  std::string FSavedPath;
  bool FDestroying = false;
  bool FLoadingDrives = false;
  // Hears of device changes while the window exists.
  std::unique_ptr<platform::MessageWindow> FDeviceWindow;
  std::vector<std::string> FDroppedFiles;
  QTreeWidgetItem* FDropTarget = nullptr;
};
