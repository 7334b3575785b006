// The directory tree and the world outside: drives that come and go, volumes
// that are exchanged, folders shared on the network and files dropped by
// other programs.
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "controls/DirTree.h"
#include "controls/DirTreeText.h"
#include "platform/AnsiText.h"
#include "platform/DeviceChanges.h"
#include "platform/Drives.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Shares.h"

using namespace platform;

// --- Drives and volumes ---

QTreeWidgetItem* TDirTree::InsertDriveNode(const std::string& Root) {
  const std::string path = controls::UpperCase(Root);
  int index = 0;
  for (; index < topLevelItemCount(); ++index) {
    const TDirNodeData* record = NodeData(topLevelItem(index));
    if (record && record->Path > path) break;
  }
  return MakeDriveNode(Root, index);
}

bool TDirTree::RefreshDrives() {
  if (!FHandle) return false;
  bool changed = false;
  {
    ChangeLockHold hold(*this);
    UpdateBracket bracket(*this);
    const DWORD mask = GetDriveMask();
    for (int i = 0; i < 26; ++i) {
      const DWORD bit = 1u << i;
      const std::string root = controls::DriveRoot(static_cast<char>('A' + i));
      if ((FKnownDrives & bit) && !(mask & bit)) {
        // A drive that has gone is not read again on its way out. A selection
        // on it moves to the drive node that takes its place.
        QTreeWidgetItem* gone = FindNodeByPath(root);
        if (gone && IsWithin(Selected(), gone)) {
          const int place = indexOfTopLevelItem(gone);
          setCurrentItem(place + 1 < topLevelItemCount() ? topLevelItem(place + 1) : topLevelItem(place - 1));
        }
        delete gone;
      } else if ((mask & bit) && !(FKnownDrives & bit)) {
        AddDriveChildren(InsertDriveNode(root));
      }
    }
    changed = mask != FKnownDrives;
    FKnownDrives = mask;
  }
  viewport()->update();
  if (changed) Change(Selected());
  return changed;
}

void TDirTree::CheckMediaChange() {
  for (int i = 25; i >= 0; --i) {
    const char letter = static_cast<char>('A' + i);
    // Letters without a drive node never read their volume: skip them, so that
    // a changed volume further down is still found.
    QTreeWidgetItem* drive = FindNodeByPath(controls::DriveRoot(letter));
    if (!drive) continue;
    if (controls::VolumeSerial(letter) != FVolumeSerials[i]) {
      RereadDrive(drive);
      return;
    }
  }
}

// The medium in the drive was exchanged: the drive node starts afresh.
void TDirTree::RereadDrive(QTreeWidgetItem* Drive) {
  const char letter = NodeData(Drive)->Path[0];
  ChangeLockHold hold(*this);
  ResetNode(Drive);
  Drive->setText(0, FromAnsi(VolumeCaption(letter)));
  if (VolumeSerials(letter) != controls::kNoVolume) AddPlaceholder(Drive);
}

QTreeWidgetItem* TDirTree::MediaCheck(QTreeWidgetItem* Node) {
  const TDirNodeData* record = NodeData(Node);
  if (!record) return Node;
  const char letter = record->Path[0];
  if (controls::LetterIndex(record->Path) < 0 || controls::VolumeSerial(letter) == VolumeSerials(letter)) return Node;
  QTreeWidgetItem* drive = FindNodeByPath(controls::DriveRoot(letter));
  if (drive) RereadDrive(drive);
  return drive;
}

void TDirTree::Click() {
  QTreeWidgetItem* node = Selected();
  const TDirNodeData* record = NodeData(node);
  if (record && controls::VolumeSerial(record->Path[0]) == VolumeSerials(record->Path[0])) {
    if (OnClick) OnClick(this);
  } else {
    Change(node);
  }
}

void TDirTree::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) Click();
}

void TDirTree::DeviceChanged() {
  // A load in progress reads the whole drive table anyway.
  if (FLoadingDrives) return;
  {
    ChangeLockHold hold(*this);
    if (!RefreshDrives()) CheckMediaChange();
  }
  Change(Selected());
}

// A message window stands in for the owner window's procedure: it hears of
// device changes for as long as the tree's window exists.
void TDirTree::HookDeviceChanges() {
  if (FDeviceWindow) return;
  FDeviceWindow = std::make_unique<MessageWindow>([this](UINT Msg, WPARAM, LPARAM) {
    if (Msg == WM_DEVICECHANGE) DeviceChanged();
  });
  RegisterDeviceChangeWindow(FDeviceWindow->Handle());
}

void TDirTree::UnhookDeviceChanges() {
  if (!FDeviceWindow) return;
  UnregisterDeviceChangeWindow(FDeviceWindow->Handle());
  FDeviceWindow.reset();
}

// --- Shared folders ---

int TDirTree::GetShareOverlayIndex(QTreeWidgetItem* Node) const {
  const TDirNodeData* record = NodeData(Node);
  return record && IsFolderShared(DiskPath(Node)) ? 0 : -1;
}

void TDirTree::SetShowShareOverlay(bool Value) {
  if (Value == FShowShareOverlay) return;
  FShowShareOverlay = Value;
  for (int i = 0; i < topLevelItemCount(); ++i) UpdateOverlays(topLevelItem(i));
  viewport()->update();
}

// Parents before children; only read folders have children worth asking about.
void TDirTree::UpdateOverlays(QTreeWidgetItem* Node) {
  Node->setData(0, controls::OverlayIndexRole, FShowShareOverlay ? GetShareOverlayIndex(Node) : -1);
  const TDirNodeData* record = NodeData(Node);
  if (FShowShareOverlay && !(record && record->ChildrenRead)) return;
  for (int i = 0; i < Node->childCount(); ++i) UpdateOverlays(Node->child(i));
}

// --- Dropped files ---

void TDirTree::SetAcceptDropFiles(bool Value) {
  FAcceptDropFiles = Value;
  if (FHandle) ApplyAcceptDropFiles();
}

void TDirTree::ApplyAcceptDropFiles() { viewport()->setAcceptDrops(FAcceptDropFiles); }

// Files from another program, while drops are accepted.
bool TDirTree::CarriesFiles(const QDropEvent* event) const {
  if (!FAcceptDropFiles || event->source() || !event->mimeData()->hasUrls()) return false;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) return true;
  return false;
}

void TDirTree::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFiles(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TDirTree::dragMoveEvent(QDragMoveEvent* event) {
  if (CarriesFiles(event) && itemAt(event->position().toPoint())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TDirTree::dropEvent(QDropEvent* event) {
  const QPoint point = event->position().toPoint();
  QTreeWidgetItem* target = CarriesFiles(event) && viewport()->rect().contains(point) ? itemAt(point) : nullptr;
  if (!target) {
    event->ignore();
    return;
  }
  FDropTarget = target;
  viewport()->update();
  FDroppedFiles.clear();
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) FDroppedFiles.push_back(WindowsPath(url.toLocalFile().toStdString()));
  if (!FDroppedFiles.empty() && OnDropFiles) {
    const TDirNodeData* record = NodeData(target);
    OnDropFiles(this, point.x(), point.y(), record ? record->Path : std::string(), FDroppedFiles,
                event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
  }
  FDropTarget = nullptr;
  viewport()->update();
  // A copy: the program the files came from keeps them.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}
