#pragma once
// Both windows for the tests of the file actions, with the selection and the
// context menus at hand.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/windows/SessionWindows.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"

class FileActionsWindows : public SessionWindows {
 protected:
  using Lines = std::vector<std::string>;

  // Selects exactly the list's items of these names.
  static void SelectFiles(QTreeWidget* list, const Lines& names) {
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (std::count(names.begin(), names.end(), RemoteName(list->topLevelItem(i))))
        list->topLevelItem(i)->setSelected(true);
  }
  // The captions of the enabled entries of a view's context menu.
  Lines EnabledEntries(QTreeWidget* view) const {
    std::unique_ptr<QMenu> menu(transfer->FileActions->MakeMenu(view));
    Lines enabled;
    for (const QAction* action : menu->actions())
      if (action->isEnabled()) enabled.push_back(action->text().toStdString());
    return enabled;
  }
  // Opens a view's context menu as a right click does: the menu the user sees,
  // deleted when it closes. Null when none opened.
  static QPointer<QMenu> OpenMenu(QTreeWidget* view) {
    const QPoint at(20, 20);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // Runs the enabled entry of a view's context menu with this caption, to its
  // end (the entry runs from the message loop, after the menu's own handling).
  void Choose(QTreeWidget* view, const std::string& caption) {
    std::unique_ptr<QMenu> menu(transfer->FileActions->MakeMenu(view));
    for (QAction* action : menu->actions())
      if (action->text().toStdString() == caption) {
        ASSERT_TRUE(action->isEnabled()) << caption;
        action->trigger();
        QCoreApplication::sendPostedEvents(transfer->FileActions, QEvent::MetaCall);
        return;
      }
    FAIL() << "no entry " << caption;
  }
};
