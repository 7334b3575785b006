#include "platform/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <utility>

#include "platform/DesktopShell.h"
#include "platform/Installed.h"
#include "platform/NativePath.h"

namespace platform {
namespace {

using InstalledShell = Installed<Shell, DesktopShell>;

std::shared_ptr<Shell> Current() { return InstalledShell::Current(); }

// A scheme of two or more characters; "C:" is a drive, not a scheme.
const QRegularExpression& AddressScheme() {
  static const QRegularExpression scheme("^([A-Za-z][A-Za-z0-9+.-]+):");
  return scheme;
}

bool LooksLikePath(const QString& text) {
  static const QRegularExpression drive("^[A-Za-z]:");
  return text.contains('/') || text.contains('\\') || drive.match(text).hasMatch();
}

// The native path of an existing local file or folder; empty when there is none.
QString ExistingNative(const QString& path) {
  const QString native = QString::fromStdString(ToNativePath(path.toStdString()));
  return !native.isEmpty() && QFileInfo::exists(native) ? native : QString();
}

// The longest part of an unquoted command line, up to a blank or whole, that
// names an existing file; else its first word.
QString UnquotedProgram(const QString& line) {
  for (auto end = line.size(); end > 0; end = line.lastIndexOf(' ', end - 1)) {
    const QString candidate = line.left(end);
    if (LooksLikePath(candidate) && QFileInfo(ExistingNative(candidate)).isFile()) return candidate;
  }
  return line.section(' ', 0, 0);
}

// Web addresses written with backslashes ("http:\\host\page") get slashes up to
// the query, as browsers read them.
QUrl AddressUrl(QString address, const QString& scheme) {
  if (scheme == "http" || scheme == "https" || scheme == "ftp") {
    const auto queryAt = address.indexOf(QRegularExpression("[?#]"));
    const auto end = queryAt < 0 ? address.size() : queryAt;
    address.replace(0, end, address.left(end).replace('\\', '/'));
  }
  return QUrl(address, QUrl::TolerantMode);
}

}  // namespace

std::shared_ptr<Shell> SetShell(std::shared_ptr<Shell> shell) { return InstalledShell::Set(std::move(shell)); }

bool ShellExecuteA(HWND, const std::string& operation, const std::string& file, const std::string& parameters,
                   const std::string& directory, int) {
  const QString verb = QString::fromStdString(operation);
  if (!(verb.isEmpty() || verb.compare("open", Qt::CaseInsensitive) == 0) || !parameters.empty() ||
      !directory.empty())
    return false;
  const QString target = QString::fromStdString(file);
  QUrl url;
  if (const auto scheme = AddressScheme().match(target); scheme.hasMatch()) {
    url = AddressUrl(target, scheme.captured(1).toLower());
  } else if (const QString native = ExistingNative(target); !native.isEmpty()) {
    url = QUrl::fromLocalFile(native);
  }
  return url.isValid() && Current()->Open(url);
}

bool WinExec(const std::string& commandLine, UINT) {
  const QString line = QString::fromStdString(commandLine).trimmed();
  QString program, rest;
  if (line.startsWith('"')) {
    const auto close = line.indexOf('"', 1);
    if (close < 0) return false;
    program = line.mid(1, close - 1);
    rest = line.mid(close + 1);
  } else {
    program = UnquotedProgram(line);
    rest = line.mid(program.size());
  }
  if (LooksLikePath(program)) program = QString::fromStdString(ToNativePath(program.toStdString()));
  if (program.isEmpty()) return false;
  std::vector<std::string> arguments;
  for (const auto& argument : QProcess::splitCommand(rest)) arguments.push_back(argument.toStdString());
  return Current()->Run(program.toStdString(), arguments);
}

}  // namespace platform
