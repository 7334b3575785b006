#pragma once
// Both windows for the tests of the file actions, with the selection and the
// context menus at hand.

#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/session/SessionWindows.h"
#include "transfer/FileActions.h"
#include "transfer/Katalogstyrning.h"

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
