/*
 * Gives each node the ownership of its record and draws node pictures through a delegate. DirNode
 * frees its record before telling the tree of its deletion. NodePainter first settles in
 * initStyleOption which system icon a node shows: the selected picture for selected nodes and for
 * the current drop target, otherwise the normal one. paint then lets the base delegate draw the
 * item and, for nodes whose overlay index is 0, puts the shared-folder emblem over the lower-left
 * part of the icon.
 */
#include "controls/DirTreeNode.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace controls {
namespace {

// The shared-folder emblem at the size of a quarter icon and a bit: the theme's
// when it has one, else a small drawn badge.
QPixmap ShareEmblem(int size) {
  // A theme emblem is preferred; the drawn badge is only the fallback.
  const QIcon themed = QIcon::fromTheme("emblem-shared");
  if (!themed.isNull()) return themed.pixmap(size);
  QPixmap badge(size, size);
  badge.fill(Qt::transparent);
  QPainter p(&badge);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(0x2a, 0x6f, 0xd6));
  p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
  // An arrow leaving the folder.
  QPainterPath arrow;
  const double s = size;
  arrow.moveTo(s * 0.25, s * 0.75);
  arrow.lineTo(s * 0.7, s * 0.3);
  arrow.moveTo(s * 0.42, s * 0.28);
  arrow.lineTo(s * 0.72, s * 0.28);
  arrow.lineTo(s * 0.72, s * 0.58);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, std::max(1.0, s / 8)));
  p.drawPath(arrow);
  return badge;
}

}  // namespace

DirNode::~DirNode() {
  // The record goes first, so the tree, told afterwards, finds the node already without record.
  Record.reset();
  tree_->NodeDeleted(this);
}

void NodePainter::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Marking the drop target selected here makes the next lines pick its selected picture too.
  if (tree_->DropTarget() && tree_->DropTarget() == tree_->itemFromIndex(index))
    option->state |= QStyle::State_Selected;
  const bool selected = option->state & QStyle::State_Selected;
  const int picture = index.data(selected ? SelectedIndexRole : ImageIndexRole).toInt();
  option->icon = tree_->Images() ? tree_->Images()->Icon(picture) : QIcon();
  // Without an icon, no decoration space is reserved, so the text starts at the left.
  if (option->icon.isNull())
    option->features &= ~QStyleOptionViewItem::HasDecoration;
  else
    option->features |= QStyleOptionViewItem::HasDecoration;
}

void NodePainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const QVariant overlay = index.data(OverlayIndexRole);
  // A missing role or -1 means no overlay; only 0 asks for the emblem.
  if (!overlay.isValid() || overlay.toInt() != 0) return;
  QStyleOptionViewItem opt = option;
  // Re-initialised so the decoration rectangle matches the icon the base paint used.
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  const QStyle* style = widget ? widget->style() : nullptr;
  if (!style) return;
  const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
  // A 16-pixel icon gives 16*5/8 = 10 pixels; small icons never go below 8.
  const int size = std::max(8, icon.width() * 5 / 8);
  painter->drawPixmap(icon.left(), icon.bottom() + 1 - size, ShareEmblem(size));
}

}  // namespace controls
