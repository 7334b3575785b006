#include "windows/Katalogstyrning.h"

#include <QFile>
#include <QFileIconProvider>
#include <QPainter>
#include <QPersistentModelIndex>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/Icons.h"
#include "platform/Paths.h"
#include "session/FtpSession.h"
#include "transfer/ListingParser.h"
#include "windows/ColumnSort.h"
#include "windows/Transferunit.h"

namespace {

// Where a remote item keeps its name's bytes, and a tree node the mark of a listing.
constexpr int kRemoteNameRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;

// An item of either view: its texts shown, its name kept as listed, and what
// a list's columns sort by. The tree sorts by caption; so does a list's Name
// column, and the others where their keys are equal. Comparing the captions
// directly spares the generic comparison's copies, which dominate the sort of
// a large listing.
class TRemoteItem : public QTreeWidgetItem {
 public:
  // A folder of the tree.
  TRemoteItem(const std::string& name, const QIcon& icon) : QTreeWidgetItem(UserType), Caption(platform::FromAnsi(name)) {
    setText(0, Caption);
    // The bytes as listed, where the caption does not give them back (a name
    // that is not UTF-8); kept for every name, they would be a second copy of each.
    if (Caption.toUtf8() != QByteArrayView(name.data(), static_cast<qsizetype>(name.size())))
      setData(0, kRemoteNameRole, QByteArray::fromStdString(name));
    setIcon(0, icon);
  }
  // A file of a list.
  TRemoteItem(const std::string& name, const std::string& size, const std::string& date, const QIcon& icon,
              std::optional<std::int64_t> time)
      : TRemoteItem(name, icon) {
    setText(1, platform::FromAnsi(size));
    setText(2, platform::FromAnsi(date));
    Size = transfer::SizeKey(size);
    Time = time;
  }

  bool operator<(const QTreeWidgetItem& other) const override {
    if (other.type() != UserType) return QTreeWidgetItem::operator<(other);
    const auto& that = static_cast<const TRemoteItem&>(other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 1 && Size != that.Size) return Size < that.Size;
    if (column == 2 && Time != that.Time) return Time < that.Time;
    // As a file manager orders names: case aside, then by case so the order is total.
    const int order = Caption.compare(that.Caption, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : Caption < that.Caption;
  }

  // Unknown sizes and times sort before every known one.
  std::optional<std::uint64_t> Size;
  std::optional<std::int64_t> Time;
  // A link of the remote list.
  bool Link = false;

 private:
  const QString Caption;
};

// The closed folder, and the open one while selected.
QIcon FolderPictures(const std::vector<QPixmap>& pictures) {
  if (pictures.size() < 2) return {};
  QIcon icon(pictures[0]);
  icon.addPixmap(pictures[1], QIcon::Selected);
  return icon;
}

// An icon with the arrow of a shortcut in its lower left corner, as a link shows.
QIcon LinkPicture(const QIcon& file) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  file.paint(&painter, picture.rect());
  painter.fillRect(0, 8, 8, 8, Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(0, 8, 7, 7);
  // Up and to the right, with its head in the corner.
  painter.drawLine(2, 13, 5, 10);
  painter.drawLine(3, 10, 5, 10);
  painter.drawLine(5, 10, 5, 12);
  painter.end();
  return QIcon(picture);
}

}  // namespace

void ChangeDirAndList(TTransferForm& Form, session::FtpSession& Session, const std::string& Path,
                      QTreeWidgetItem* Node) {
  // The requests' waits run whatever the user does meanwhile, and that may
  // empty the tree.
  const QPersistentModelIndex node = Form.RemoteTreeView->indexFromItem(Node);
  if (!Session.ListFolder(Path) || !node.isValid()) return;
  LoadListingFile(Form, Form.RemoteTreeView->itemFromIndex(node));
}

void LoadListingFile(TTransferForm& Form, QTreeWidgetItem* Node) {
  if (Node) Node->setData(0, kListedRole, true);
  TListingLoad load(Form, Node);
  session::ForEachListedEntry(Form.State(), [&] { load.AddListingEntry(); });
}

bool WasListed(const QTreeWidgetItem* Node) { return Node->data(0, kListedRole).toBool(); }

TListingLoad::TListingLoad(TTransferForm& Form, QTreeWidgetItem* Node)
    : Form(Form),
      Node(Node),
      FolderIcon(FolderPictures(Form.TreeImageList)),
      ListSorted(Form.RemoteListView->isSortingEnabled()),
      TreeSorted(Form.RemoteTreeView->isSortingEnabled()) {
  for (QTreeWidget* view : std::initializer_list<QTreeWidget*>{Form.RemoteListView, Form.RemoteTreeView}) {
    view->setUpdatesEnabled(false);
    view->setSortingEnabled(false);
  }
  Form.RemoteListView->clear();
  if (Node)
    for (int i = 0; i < Node->childCount(); ++i) Folders.insert(RemoteName(Node->child(i)));
}

TListingLoad::~TListingLoad() {
  Form.RemoteListView->addTopLevelItems(NewFiles);
  if (Node) Node->addChildren(NewFolders);
  Form.RemoteListView->setSortingEnabled(ListSorted);
  Form.RemoteTreeView->setSortingEnabled(TreeSorted);
  for (QTreeWidget* view : std::initializer_list<QTreeWidget*>{Form.RemoteListView, Form.RemoteTreeView}) view->setUpdatesEnabled(true);
}

void TListingLoad::AddListingEntry() {
  const session::SessionState& state = Form.State();
  const std::string& name = state.EntryName;
  if (name == "." || name == "..") return;
  if (state.EntryIsDir) {
    if (Node && Folders.insert(name).second) NewFolders.append(new TRemoteItem(name, FolderIcon));
    return;
  }
  if (state.EntryIsLink) {
    // What a link leads to is unknown until it is opened, so its name's type
    // says nothing; and typing a name without an extension is slow.
    if (LinkIcon.isNull()) LinkIcon = LinkPicture(QFileIconProvider().icon(QAbstractFileIconProvider::File));
    auto* link = new TRemoteItem(name, state.EntrySize, state.EntryDate, LinkIcon, state.EntryTime);
    link->Link = true;
    link->setToolTip(0, QString::fromUtf8("A link: a double click or Enter opens the folder it leads to, or "
                                          "downloads the file"));
    NewFiles.append(link);
    return;
  }
  // The icon of the name's type; the file need not exist here.
  platform::SHFILEINFOA info;
  platform::SHGetFileInfoA(name, 0, &info, sizeof info,
                           platform::SHGFI_SYSICONINDEX | platform::SHGFI_SMALLICON |
                               platform::SHGFI_USEFILEATTRIBUTES);
  const auto [icon, added] = FileIcons.try_emplace(info.iIcon);
  if (added && Form.ImageListSmall) icon->second = Form.ImageListSmall->Icon(info.iIcon);
  NewFiles.append(new TRemoteItem(name, state.EntrySize, state.EntryDate, icon->second, state.EntryTime));
}

bool IsRemoteLink(const QTreeWidgetItem* Item) {
  const auto* item = dynamic_cast<const TRemoteItem*>(Item);
  return item && item->Link;
}

QTreeWidgetItem* RemoteFolderNode(TTransferForm& Form, QTreeWidgetItem* Node, const std::string& Name) {
  for (int i = 0; i < Node->childCount(); ++i)
    if (RemoteName(Node->child(i)) == Name) return Node->child(i);
  auto* folder = new TRemoteItem(Name, FolderPictures(Form.TreeImageList));
  Node->addChild(folder);
  return folder;
}

QTreeWidgetItem* MakeListItem(const std::string& name, const std::string& size, const std::string& date,
                              const QIcon& icon, std::optional<std::int64_t> time) {
  return new TRemoteItem(name, size, date, icon, time);
}

QTreeWidgetItem* CopyListItem(const QTreeWidgetItem* Item) {
  const auto* item = dynamic_cast<const TRemoteItem*>(Item);
  return MakeListItem(RemoteName(Item), Item->text(1).toStdString(), Item->text(2).toStdString(), Item->icon(0),
                      item ? item->Time : std::nullopt);
}

std::string RemotePathOf(const QTreeWidgetItem* Node) {
  std::vector<const QTreeWidgetItem*> below;  // the node and its parents up to the root's child
  for (const QTreeWidgetItem* n = Node; n && n->parent(); n = n->parent()) below.push_back(n);
  if (below.empty()) return "/";
  std::string path;
  for (auto n = below.rbegin(); n != below.rend(); ++n) path += "/" + RemoteName(*n);
  return path;
}

std::string RemotePathOfSelection(const TTransferForm& Form) { return RemotePathOf(Form.RemoteTreeView->currentItem()); }

std::string RemoteName(const QTreeWidgetItem* Item) {
  const QVariant name = Item->data(0, kRemoteNameRole);
  return name.isValid() ? name.toByteArray().toStdString() : Item->text(0).toStdString();
}

QTreeWidgetItem* RenameRemoteNode(QTreeWidgetItem* Node, const std::string& Name) {
  // The caption a node sorts by is fixed when it is made, so a new node takes its place.
  QTreeWidgetItem* parent = Node->parent();
  if (!parent) return Node;  // the root is the host, never a folder
  auto* renamed = new TRemoteItem(Name, Node->icon(0));
  renamed->setData(0, kListedRole, Node->data(0, kListedRole));
  renamed->addChildren(Node->takeChildren());
  const bool expanded = Node->isExpanded();
  delete Node;
  parent->addChild(renamed);
  renamed->setExpanded(expanded);
  return renamed;
}
