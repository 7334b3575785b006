#pragma once
// A file list of the transfer window: a report-style list whose items are
// dragged onto the other list. Whether a drag may drop here, and what a drop
// does, is the window's decision (its handlers are assigned to the events).
// Drags only ever copy: the items dragged stay in their list.

#include <QTreeWidget>

class QMimeData;

#include <functional>
#include <string>
#include <vector>

// Source is the widget the drag started from (null for a drag from another program).
using TDragOverEvent = std::function<void(QObject* Sender, QObject* Source, bool& Accept)>;
using TDragDropEvent = std::function<void(QObject* Sender, QObject* Source)>;
// Local files dropped from another program (a file manager), as native paths.
using TFilesDroppedEvent = std::function<void(QObject* Sender, const std::vector<std::string>& Files)>;

class TFileListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TFileListView(QWidget* AOwner = nullptr);

  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TFilesDroppedEvent OnFilesDropped;

  // The local files a drag from another program carries; empty when it
  // carries anything else as well, or nothing that is a local file.
  static std::vector<std::string> DroppedLocalFiles(const QMimeData* data);

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Whether this drag may drop here: a list of this window asks the handler,
  // another program's drag must carry local files that a handler takes.
  bool Accepts(const QDropEvent* event);
};
