/*
 * Locates the running program through the /proc/self/exe link and derives its profile file path
 * from it. The profile goes beside the program when that folder allows files to be created.
 * Otherwise it goes into the user's configuration folder, which is made when missing.
 */
#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

bool WritableFolder(const QString& folder) {
  // Creating a file in the folder needs both write and search permission on it.
  return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString UserConfigFolder() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
  if (!QDir::isAbsolutePath(folder)) folder = QDir::homePath() + "/.config";
  // Only a folder created here is limited to its owner; an existing one keeps its permissions.
  if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder;
}

}  // namespace

std::string ProgramFilePath() {
  std::error_code error;
  // When the link cannot be read, error is set and the path is empty.
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string ProgramFolder() {
  return QFileInfo(QString::fromStdString(ProgramFilePath())).absolutePath().toStdString();
}

std::string ProfileFilePath(const std::string& programPath) {
  const QFileInfo program(QString::fromStdString(programPath));
  QString name = program.fileName();
  const auto dot = name.lastIndexOf('.');
  // Because dot must be above 0, ".prog" gets ".prog.ini"; "ftp.bin" gives "ftp.ini".
  name = (dot > 0 ? name.left(dot) : name) + ".ini";
  const QString folder = program.absolutePath();
  return ((WritableFolder(folder) ? folder : UserConfigFolder()) + '/' + name).toStdString();
}

}  // namespace platform
