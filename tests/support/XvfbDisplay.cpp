#include "tests/support/XvfbDisplay.h"

#include "tests/support/ChildProcess.h"

namespace peers {
namespace {

constexpr int kStartMs = 20000;

}  // namespace

XvfbDisplay::~XvfbDisplay() { Stop(server_); }

::testing::AssertionResult XvfbDisplay::Start() {
  // The server writes its display number to standard output once it accepts
  // clients; it picks a free one itself, so parallel tests do not collide.
  server_.setProgram("Xvfb");
  server_.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  server_.setStandardInputFile(QProcess::nullDevice());
  StartTied(server_);
  const QByteArray number = FirstLine(server_, kStartMs).trimmed();
  if (number.isEmpty()) {
    const QString why = server_.error() == QProcess::FailedToStart
                            ? "cannot run Xvfb (scripts/install-deps installs it)"
                            : "Xvfb did not start: " + QString::fromLocal8Bit(server_.readAllStandardError());
    return ::testing::AssertionFailure() << why.toStdString();
  }
  name_ = ":" + QString::fromLatin1(number);
  return ::testing::AssertionSuccess();
}

QProcessEnvironment XvfbDisplay::ClientEnvironment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", name_);
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  return environment;
}

}  // namespace peers
