#include "windows/FileListView.h"

#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "platform/RunGuarded.h"

TFileListView::TFileListView(QWidget* AOwner) : QTreeWidget(AOwner) {
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  // Drops land on the list as a whole, never between or on items.
  setDropIndicatorShown(false);
}

std::vector<std::string> TFileListView::DroppedLocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    const QFileInfo file(url.toLocalFile());
    if (!url.isLocalFile() || !file.isFile()) return {};
    files.push_back(file.absoluteFilePath().toStdString());
  }
  return files;
}

void TFileListView::startDrag(Qt::DropActions) {
  const QList<QTreeWidgetItem*> items = selectedItems();
  if (items.isEmpty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeData(items));
  // Copy only: a move would take the items out of this list.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TFileListView::Accepts(const QDropEvent* event) {
  bool accept = false;
  QObject* source = event->source();
  if (qobject_cast<TFileListView*>(source)) {
    if (OnDragOver) platform::RunGuarded([&] { OnDragOver(this, source, accept); });
    return accept;
  }
  return !source && OnFilesDropped && !DroppedLocalFiles(event->mimeData()).empty();
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event) {
  if (Accepts(event)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event) {
  // The answer holds for the whole list: the pointer's item does not matter.
  if (Accepts(event)) {
    event->setDropAction(Qt::CopyAction);
    event->accept(rect());
  } else {
    event->ignore(rect());
  }
}

void TFileListView::dropEvent(QDropEvent* event) {
  if (!Accepts(event)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The transfers run once the drag has ended, so the pointer is free meanwhile.
  const QPointer<QObject> source = event->source();
  const std::vector<std::string> files = source ? std::vector<std::string>() : DroppedLocalFiles(event->mimeData());
  platform::RunGuardedLater(this, [this, source, files, fromList = source != nullptr] {
    if (fromList) {
      if (source && OnDragDrop) OnDragDrop(this, source);
    } else if (OnFilesDropped) {
      OnFilesDropped(this, files);
    }
  });
}
