// The user's actions on the files of the selected local folder, and the name
// check that the typed names of both sides pass.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>

#include "controls/DirTree.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "session/FlagHold.h"
#include "session/LocalNames.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"
#include "windows/TypedNames.h"

namespace transfer {

namespace {

// The native path of an entry of a local folder: the folder resolved, the name
// as given (a new name keeps the case the user chose).
std::optional<std::string> NativeEntry(const std::string& folder, const std::string& name) {
  const auto native = platform::NativePath(folder);
  if (!native) return std::nullopt;
  return platform::JoinNative(*native, name);
}

// The native path of an existing entry, whatever the case of its name.
std::optional<std::string> ExistingEntry(const std::string& folder, const std::string& name) {
  return platform::NativePath(folder + name);
}

// An entry other than Self answers to the name, whatever its case; the user is told.
bool NameTaken(const std::string& folder, const std::string& name, const std::string& self = {}) {
  const auto existing = ExistingEntry(folder, name);
  const bool taken = existing && *existing != self && QFileInfo::exists(QString::fromStdString(*existing));
  if (taken) platform::ShowMessage("\"" + name + "\" already exists in " + folder + ".");
  return taken;
}

// Reads the tree's folders again and opens again those the user had open, so
// that a refresh or a new folder does not close the folder being worked in.
void ReloadKeepingOpen(TDirTree& Tree) {
  std::vector<std::string> open;
  for (QTreeWidgetItemIterator it(&Tree); *it; ++it) {
    const TDirNodeData* record = TDirTree::NodeData(*it);
    if ((*it)->isExpanded() && record) open.push_back(record->Path);
  }
  Tree.Reload();
  // Parents come before their children in the walk above, so each is found open.
  for (const std::string& path : open)
    if (QTreeWidgetItem* node = Tree.FindNodeByPath(path)) node->setExpanded(true);
}

}  // namespace

std::optional<std::string> TFileActions::AskName(const std::string& title, const std::string& prompt,
                                                 const std::string& current) {
  const std::string name = platform::InputBox(title, prompt, current);
  if (name.empty()) return std::nullopt;  // cancelled
  if (const auto problem = TypedNameProblem(name)) {
    platform::ShowMessage(TypedNameMessage(*problem));
    return std::nullopt;
  }
  return name;
}

bool TFileActions::LocalReady() const {
  const session::SessionState& state = Form.State();
  return !state.TransferActive && !state.ListingActive && !Acting;
}

std::string TFileActions::LocalFolder() const {
  const std::string folder = Form.LocalDirTree->GetSelectedPath();
  return folder.empty() || folder == "?" ? std::string() : AppendSlash(folder);
}

std::vector<std::string> TFileActions::SelectedNames(const QTreeWidget* List) {
  std::vector<std::string> names;
  for (int i = 0; i < List->topLevelItemCount(); ++i)
    if (List->topLevelItem(i)->isSelected()) names.push_back(RemoteName(List->topLevelItem(i)));
  return names;
}

void TFileActions::UploadSelected() {
  if (!RemoteReady() || SelectedNames(Form.LocalListView).empty()) return;
  session::FlagHold acting(Acting);
  // The same run as a drop on the remote list.
  Form.RemoteListViewDragDrop(Form.RemoteListView, Form.LocalListView);
}

void TFileActions::OpenLocalFile() {
  if (LocalReady()) Form.LocalListViewDblClick();
}

void TFileActions::RenameLocalFile() {
  const std::vector<std::string> names = SelectedNames(Form.LocalListView);
  const std::string folder = LocalFolder();
  if (!LocalReady() || names.size() != 1 || folder.empty()) return;
  const auto name = AskName("Rename", "New name for " + names[0], names[0]);
  if (!name || *name == names[0] || !LocalReady()) return;
  const auto from = ExistingEntry(folder, names[0]);
  const auto to = NativeEntry(folder, *name);
  if (!from || !to || NameTaken(folder, *name, *from)) return;
  if (!QFile::rename(QString::fromStdString(*from), QString::fromStdString(*to)))
    platform::ShowMessage("Could not rename " + names[0] + " to " + *name + ".");
  FillLocalList(Form.LocalListView, Form.LocalDirTree);
}

void TFileActions::DeleteLocalFiles() {
  const std::vector<std::string> names = SelectedNames(Form.LocalListView);
  const std::string folder = LocalFolder();
  if (!LocalReady() || names.empty() || folder.empty()) return;
  const std::string what = names.size() == 1 ? names[0] : std::to_string(names.size()) + " files";
  if (!platform::ConfirmYesNo("Move " + what + " from " + folder + " to the trash?") || !LocalReady()) return;
  // The trash lies in the user's data folder; without that folder Qt would
  // put the files somewhere below the current directory instead.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  // The first failure ends the run: one message, and the rest left as they are.
  for (const std::string& name : names) {
    const auto path = ExistingEntry(folder, name);
    if (!path || !QFile::moveToTrash(QString::fromStdString(*path))) {
      platform::ShowMessage("Could not move " + name + " to the trash.");
      break;
    }
  }
  FillLocalList(Form.LocalListView, Form.LocalDirTree);
}

void TFileActions::NewLocalFolder() {
  const std::string folder = LocalFolder();
  if (!LocalReady() || folder.empty()) return;
  const auto name = AskName("New folder", "Name of the new folder in " + folder, {});
  if (!name || !LocalReady()) return;
  const auto path = NativeEntry(folder, *name);
  if (!path || NameTaken(folder, *name)) return;
  if (!QDir().mkdir(QString::fromStdString(*path))) platform::ShowMessage("Could not make the folder " + *name + ".");
  // The tree shows the new folder in the folder it was made in, opened.
  ReloadKeepingOpen(*Form.LocalDirTree);
  if (QTreeWidgetItem* made = Form.LocalDirTree->FindNodeByPath(folder)) made->setExpanded(true);
}

void TFileActions::RefreshLocal() {
  if (!LocalReady()) return;
  // The tree's folders are read again, and the selected one shown anew.
  ReloadKeepingOpen(*Form.LocalDirTree);
}

}  // namespace transfer
