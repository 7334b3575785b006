/*
 * Carries out Shell's requests with Qt: URLs go to the desktop's registered handler, and programs
 * start as detached processes whose result only tells whether they started.
 */
#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>

namespace platform {

bool DesktopShell::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DesktopShell::Run(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& argument : arguments) args << QString::fromStdString(argument);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

}  // namespace platform
