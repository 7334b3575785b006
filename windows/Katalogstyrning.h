#pragma once
// The views' half of the remote listing: the remote tree and list filled from
// the listing file that the session listed a folder into, and the remote path
// of a tree node.

#include <QIcon>
#include <QList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "session/RemoteListing.h"

class QTreeWidget;
class QTreeWidgetItem;
class TTransferForm;
namespace session {
class FtpSession;
}

// Changes the remote directory to Path and lists it into the listing file (the
// session's requests); the remote list then shows its files and Node its
// subdirectories. When a request fails on the way, or Node is gone by then,
// both views keep what they showed.
void ChangeDirAndList(TTransferForm& Form, session::FtpSession& Session, const std::string& Path,
                      QTreeWidgetItem* Node);

// Fills the remote views from the listing file: the list anew, Node with the
// folders it does not hold yet (folders listed before stay). A missing file
// leaves the list empty.
void LoadListingFile(TTransferForm& Form, QTreeWidgetItem* Node);

// The node's folder has been listed into the views at least once.
bool WasListed(const QTreeWidgetItem* Node);

// Puts parsed entries into the remote views: files into the remote list,
// folders under Node, each folder once. While it lives, the views neither
// repaint nor sort, so a large listing costs one sort and one repaint.
class TListingLoad {
 public:
  // Empties the remote list.
  TListingLoad(TTransferForm& Form, QTreeWidgetItem* Node);
  ~TListingLoad();
  TListingLoad(const TListingLoad&) = delete;
  TListingLoad& operator=(const TListingLoad&) = delete;

  // Adds the entry that ParseDirEntry left in the session state; "." and ".."
  // are never shown.
  void AddListingEntry();

 private:
  TTransferForm& Form;
  QTreeWidgetItem* Node;
  QIcon FolderIcon;
  std::unordered_set<std::string> Folders;  // Node's children, by name
  std::map<int, QIcon> FileIcons;           // by system icon index
  QIcon LinkIcon;                           // made for the first link
  QList<QTreeWidgetItem*> NewFiles;
  QList<QTreeWidgetItem*> NewFolders;
  bool ListSorted;
  bool TreeSorted;
};

// The remote path of a tree node: "/" for the root (the host), else "/"
// followed by the folder names from the root's child down to the node, joined
// by "/".
std::string RemotePathOf(const QTreeWidgetItem* Node);
// The remote path of the remote tree's selected node; "/" when none is selected.
std::string RemotePathOfSelection(const TTransferForm& Form);

// A list item of either list: the name shown and kept byte for byte, the size
// and date texts, the icon, and the moment of the date (see ColumnSort.h;
// none when unknown). Items of a list sort by the column whose header was
// clicked last: the shown name, the size as a number, the moment; the name
// decides between equal sizes or moments.
QTreeWidgetItem* MakeListItem(const std::string& name, const std::string& size, const std::string& date,
                              const QIcon& icon, std::optional<std::int64_t> time);
// A new item like Item, for the other list.
QTreeWidgetItem* CopyListItem(const QTreeWidgetItem* Item);

// The name of a remote tree node or list item as the server listed it, byte
// for byte (the text shown differs for names that are not UTF-8).
std::string RemoteName(const QTreeWidgetItem* Item);

// An item of the remote list that the listing gave as a link: its icon
// carries a shortcut's arrow. Whether it leads to a folder or a file only
// opening it tells.
bool IsRemoteLink(const QTreeWidgetItem* Item);

// The folder node Name below Node: Node's child of that name, added when it has none.
QTreeWidgetItem* RemoteFolderNode(TTransferForm& Form, QTreeWidgetItem* Node, const std::string& Name);

// Puts a folder node renamed on the server in its place under the new name,
// with its subfolders and its mark of a listing; returns the new node.
QTreeWidgetItem* RenameRemoteNode(QTreeWidgetItem* Node, const std::string& Name);
