// The local file list: the files of the folder selected in the local tree.

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include "controls/DirTree.h"
#include "platform/AnsiText.h"
#include "platform/Folders.h"
#include "platform/Icons.h"
#include "session/LocalNames.h"
#include "windows/ColumnSort.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// Entries between two turns of the message loop.
constexpr int kEntriesPerYield = 20;

// A fill that started while another one waited in the message loop replaces it.
int fillsStarted = 0;

// The locale's short date, two blanks, its short time.
std::string LocalDateText(const QDateTime& time) {
  // Converted to the local zone first, so the text shows the user's own clock.
  const QDateTime local = time.toLocalTime();
  const QLocale locale;
  return (locale.toString(local.date(), QLocale::ShortFormat) + "  " +
          locale.toString(local.time(), QLocale::ShortFormat))
      .toStdString();
}

}  // namespace

// Fills the list in one batch: each plain file becomes an item (folders are skipped), and all are
// added only at the end. Every 20 entries the message loop runs, and this fill stops if the list
// is gone or a newer fill has started.
void FillLocalList(QTreeWidget* ListView, TDirTree* DirTree) {
  // For example, if this is fill 3 and a click inside processEvents starts fill 4, the counter
  // becomes 4 and fill 3 stops.
  const int fill = ++fillsStarted;
  // Becomes null if the list is destroyed while the message loop runs.
  const QPointer<QTreeWidget> list = ListView;
  ListView->setUpdatesEnabled(false);
  ListView->clear();
  const std::string folder = DirTree->GetSelectedPath();
  QList<QTreeWidgetItem*> items;
  platform::WIN32_FIND_DATAA entry;
  // With no folder selected, or with "?", there is no search, so the list is left empty and
  // repaints again.
  const platform::HANDLE search =
      folder.empty() || folder == "?" ? platform::INVALID_HANDLE_VALUE
                                      : platform::FindFirstFileA((AppendSlash(folder) + "*.*").c_str(), &entry);
  bool overtaken = false;
  // Count starts at 1 and includes folders, so the loop yields after every 20th entry it examines.
  for (int count = 1; search != platform::INVALID_HANDLE_VALUE; ++count) {
    if (!(entry.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY)) {
      const std::string name = entry.cFileName;
      platform::SHFILEINFOA info;
      const auto icons = reinterpret_cast<platform::HIMAGELIST>(platform::SHGetFileInfoA(
          name, 0, &info, sizeof info,
          platform::SHGFI_SYSICONINDEX | platform::SHGFI_SMALLICON | platform::SHGFI_USEFILEATTRIBUTES));
      // Files whose call gives icon index 0, or no image list, are left out of the list.
      if (info.iIcon != 0 && icons) {
        // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
        const std::uint64_t size = (std::uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
        const QDateTime written = platform::FileTimeToDateTime(entry.ftLastWriteTime);
        items.append(MakeListItem(name, std::to_string(size), LocalDateText(written), icons->Icon(info.iIcon),
                                  transfer::LocalClockMoment(written)));
      }
    }
    if (count % kEntriesPerYield == 0) {
      QCoreApplication::processEvents();
      // The window may have gone, or a newer fill may own the list now.
      overtaken = !list || fill != fillsStarted;
      if (overtaken) break;
    }
    if (!platform::FindNextFileA(search, &entry)) break;
  }
  if (search != platform::INVALID_HANDLE_VALUE) platform::FindClose(search);
  // These items never reached the list, so they are deleted here. Repainting is left to the fill
  // that took over.
  if (overtaken) {
    qDeleteAll(items);
    return;
  }
  ListView->addTopLevelItems(items);
  ListView->setUpdatesEnabled(true);
}

void TTransferForm::LocalDirTreeChange() { FillLocalList(LocalListView, LocalDirTree); }

// Opens only the first selected item, and does nothing without a selection or a login window.
void TTransferForm::LocalListViewDblClick() {
  const QList<QTreeWidgetItem*> selected = SelectedInOrder(LocalListView);
  if (selected.isEmpty() || !Form1) return;
  Form1->OpenWithShell(LocalDirTree->GetSelectedPath() + RemoteName(selected.front()));
}

void TTransferForm::RemoteListViewDblClick() {
  if (FileActions) FileActions->OpenRemoteLink();
}
