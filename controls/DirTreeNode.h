#pragma once
// The tree's own nodes and the delegate that draws their pictures: used by
// TDirTree only.

#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

#include <memory>
#include <string>

#include "controls/DirTree.h"

namespace controls {

// A node owns its record; deleting it frees the record and tells the tree.
class DirNode : public QTreeWidgetItem {
 public:
  explicit DirNode(TDirTree* tree) : QTreeWidgetItem(UserType), tree_(tree) {}
  ~DirNode() override;

  std::unique_ptr<TDirNodeData> Record;
  // The folder as stored on disk, with a trailing backslash: reading it this
  // way costs no search for the upper-case names of Record->Path.
  std::string DiskPath;

 private:
  TDirTree* tree_;
};

// Draws a node's picture from the system icon list: its selected picture while
// it is selected, and the shared-folder emblem over it when it has that overlay.
// The drop target is drawn as selected.
class NodePainter : public QStyledItemDelegate {
 public:
  explicit NodePainter(TDirTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  TDirTree* tree_;
};

}  // namespace controls
