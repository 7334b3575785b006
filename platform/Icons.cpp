#include "platform/Icons.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStorageInfo>

#include <functional>
#include <map>
#include <vector>

#include "platform/NativePath.h"

namespace platform {
namespace {

constexpr DWORD kDirectoryAttribute = 0x10;

// The shared icons, one per kind of entry (a MIME type name, or a folder or
// drive key), in the order they were first asked for.
struct IconTable {
  std::vector<QIcon> icons{QIcon()};
  std::map<QString, int> indexes;
};

IconTable& Table() {
  static IconTable table;
  return table;
}

SystemImageList& SmallList() {
  static SystemImageList list(16);
  return list;
}

SystemImageList& LargeList() {
  static SystemImageList list(32);
  return list;
}

int IndexOf(const QString& key, const std::function<QIcon()>& makeIcon) {
  IconTable& table = Table();
  if (const auto it = table.indexes.find(key); it != table.indexes.end()) return it->second;
  table.icons.push_back(makeIcon());
  const int index = static_cast<int>(table.icons.size()) - 1;
  table.indexes.emplace(key, index);
  return index;
}

QIcon StandardIcon(QAbstractFileIconProvider::IconType type) { return QFileIconProvider().icon(type); }

QIcon FolderIcon() { return QIcon::fromTheme("folder", StandardIcon(QAbstractFileIconProvider::Folder)); }

int FolderIndex(bool open) {
  return open ? IndexOf("inode/directory+open", [] { return QIcon::fromTheme("folder-open", FolderIcon()); })
              : IndexOf("inode/directory", FolderIcon);
}

int DriveIndex() {
  return IndexOf("drive", [] {
    return QIcon::fromTheme("drive-harddisk", StandardIcon(QAbstractFileIconProvider::Drive));
  });
}

int TypeIndex(const QMimeType& type) {
  return IndexOf(type.name(), [&] {
    return QIcon::fromTheme(type.iconName(),
                            QIcon::fromTheme(type.genericIconName(), StandardIcon(QAbstractFileIconProvider::File)));
  });
}

// The type of a name alone. A name with an extension is typed by it, as the
// shell types it, and each extension is looked up once: matching a name
// against the MIME database's patterns is slow, and a listing brings many
// thousands of names. A name without one is matched whole (README, Makefile).
int NameTypeIndex(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return TypeIndex(QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension));
  static std::map<QString, int> byExtension;
  const QString extension = name.mid(dot).toLower();
  if (const auto it = byExtension.find(extension); it != byExtension.end()) return it->second;
  const int index = TypeIndex(QMimeDatabase().mimeTypeForFile("file" + extension, QMimeDatabase::MatchExtension));
  byExtension.emplace(extension, index);
  return index;
}

bool IsDriveRoot(const QString& path) {
  static const QRegularExpression root("^[A-Za-z]:\\\\?$");
  return root.match(path).hasMatch();
}

QString LastComponent(QString path) {
  while (path.size() > 1 && (path.endsWith('\\') || path.endsWith('/'))) path.chop(1);
  return path.mid(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1);
}

// "label (X:)": the volume's label when the drive's folder is where a volume is
// mounted, else the folder's own name.
QString DriveDisplayName(const QString& root, const QString& native) {
  const QStorageInfo volume(native);
  QString label = volume.isValid() && QDir(volume.rootPath()).canonicalPath() == QDir(native).canonicalPath()
                      ? volume.name()
                      : QString();
  if (label.isEmpty()) label = QFileInfo(QDir::cleanPath(native)).fileName();
  if (label.isEmpty()) label = "Local Disk";
  return label + " (" + root.left(1).toUpper() + ":)";
}

}  // namespace

int SystemImageList::Count() const { return static_cast<int>(Table().icons.size()); }

QIcon SystemImageList::Icon(int index) const {
  const auto& icons = Table().icons;
  if (index <= 0 || index >= static_cast<int>(icons.size())) return QIcon();
  return QIcon(icons[static_cast<std::size_t>(index)].pixmap(iconSize_));
}

DWORD_PTR SHGetFileInfoA(const std::string& path, DWORD fileAttributes, SHFILEINFOA* info, UINT, UINT flags) {
  if (!info) return 0;
  *info = {};
  const QString given = QString::fromStdString(path);
  const bool open = flags & SHGFI_OPENICON;
  if (!given.isEmpty()) {
    QString displayName = LastComponent(given);
    if (flags & SHGFI_USEFILEATTRIBUTES) {
      info->iIcon = fileAttributes & kDirectoryAttribute ? FolderIndex(open) : NameTypeIndex(displayName);
    } else {
      const QString native = QString::fromStdString(ToNativePath(path));
      const QFileInfo entry(native);
      if (native.isEmpty() || !entry.exists()) return 0;
      if (IsDriveRoot(given)) {
        info->iIcon = DriveIndex();
        displayName = DriveDisplayName(given, native);
      } else {
        info->iIcon = entry.isDir() ? FolderIndex(open) : TypeIndex(QMimeDatabase().mimeTypeForFile(entry));
      }
    }
    if (flags & SHGFI_DISPLAYNAME) info->szDisplayName = displayName.toStdString();
  }
  if (!(flags & SHGFI_SYSICONINDEX)) return 1;
  return reinterpret_cast<DWORD_PTR>(flags & SHGFI_SMALLICON ? &SmallList() : &LargeList());
}

}  // namespace platform
