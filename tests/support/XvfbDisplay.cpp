#include "tests/support/XvfbDisplay.h"

#include <signal.h>
#include <sys/prctl.h>

#include "tests/support/EventWait.h"

namespace peers {
namespace {

constexpr int kStartMs = 20000;

}  // namespace

XvfbDisplay::~XvfbDisplay() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(5000)) server_.kill();
  server_.waitForFinished(5000);
}

::testing::AssertionResult XvfbDisplay::Start() {
  // The server writes its display number to standard output once it accepts
  // clients; it picks a free one itself, so parallel tests do not collide.
  server_.setProgram("Xvfb");
  server_.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  server_.setStandardInputFile(QProcess::nullDevice());
  // A test killed for its time limit takes the server with it.
  server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  server_.start();
  QByteArray output;
  const bool ready = WaitUntil(
      [&] {
        output += server_.readAllStandardOutput();
        return output.contains('\n') || server_.state() == QProcess::NotRunning;
      },
      kStartMs);
  if (!ready || !output.contains('\n')) {
    const QString why = server_.error() == QProcess::FailedToStart
                            ? "cannot run Xvfb (scripts/install-deps installs it)"
                            : "Xvfb did not start: " + QString::fromLocal8Bit(server_.readAllStandardError());
    return ::testing::AssertionFailure() << why.toStdString();
  }
  name_ = ":" + QString::fromLatin1(output.left(output.indexOf('\n')).trimmed());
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
