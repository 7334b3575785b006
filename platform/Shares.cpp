#include "platform/Shares.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <vector>

#include "platform/MountTable.h"
#include "platform/Paths.h"

namespace platform {
namespace {

std::mutex sourcesLock;
std::string usersharesFolder = "/var/lib/samba/usershares";
std::string exportsFile = "/etc/exports";

// The same folder however it is written: links resolved where it exists.
QString Canonical(const QString& path) {
  const QString real = QFileInfo(path).canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(path) : real;
}

// Each user share is a file of "key=value" lines, one of them "path=".
std::vector<QString> UsersharePaths(const QString& folder) {
  std::vector<QString> paths;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.startsWith("path=")) paths.push_back(QString::fromUtf8(line.mid(5).trimmed()));
  }
  return paths;
}

// Lines of "folder clients...", the folder maybe quoted or with \ooo escapes;
// "#" starts a comment and a backslash at the end continues the line.
std::vector<QString> ExportPaths(const QString& fileName) {
  std::vector<QString> paths;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return paths;
  QByteArray text = file.readAll();
  text.replace("\\\n", " ");
  for (QByteArray line : text.split('\n')) {
    if (const auto hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    QByteArray folder;
    if (line.startsWith('"')) {
      const auto close = line.indexOf('"', 1);
      folder = line.mid(1, close < 0 ? -1 : close - 1);
    } else {
      folder = line.simplified();
      folder.truncate(folder.indexOf(' ') < 0 ? folder.size() : folder.indexOf(' '));
    }
    const std::string decoded = DecodeOctalEscapes(folder.toStdString());
    if (decoded.rfind('/', 0) == 0) paths.push_back(QString::fromStdString(decoded));
  }
  return paths;
}

}  // namespace

bool IsFolderShared(std::string_view path) {
  const auto native = NativePath(path);
  if (!native) return false;
  std::string users, exports;
  {
    std::lock_guard lock(sourcesLock);
    users = usersharesFolder;
    exports = exportsFile;
  }
  const QString folder = Canonical(QString::fromStdString(*native));
  std::vector<QString> shared = UsersharePaths(QString::fromStdString(users));
  for (QString& p : ExportPaths(QString::fromStdString(exports))) shared.push_back(std::move(p));
  for (const QString& p : shared)
    if (Canonical(p) == folder) return true;
  return false;
}

void SetShareSources(const std::string& usershares, const std::string& exports) {
  std::lock_guard lock(sourcesLock);
  usersharesFolder = usershares;
  exportsFile = exports;
}

}  // namespace platform
