/*
 * Brings up an isolated desktop in a fixed order: an X display, openbox, a session D-Bus and the
 * AT-SPI bus launcher. Each step waits for its own sign of readiness, and Start returns at the
 * first step that fails. HOME and the XDG folders point into the given folder, so no settings of
 * the real user are read. ClientEnvironment gives programs under test the display, the bus address
 * and Qt's accessibility switch. The destructor stops the three helpers in the reverse of their
 * start order.
 */
#include "tests/support/Desktop.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/XWindows.h"

namespace peers {
namespace {

constexpr int kStartMs = 20000;

::testing::AssertionResult Failed(QProcess& process, const QString& what) {
  // A program that could not run at all points to the installer; otherwise its stderr explains the
  // failure.
  const QString why = process.error() == QProcess::FailedToStart
                          ? "cannot run " + process.program() + " (scripts/install-deps installs it)"
                          : what + " did not start: " + QString::fromLocal8Bit(process.readAllStandardError());
  return ::testing::AssertionFailure() << why.toStdString();
}

}  // namespace

Desktop::~Desktop() {
  Stop(accessibilityBus_);
  Stop(sessionBus_);
  Stop(windowManager_);
}

::testing::AssertionResult Desktop::Start(const QString& folder) {
  if (auto started = display_.Start(); !started) return started;
  // The X connection serves only to poll properties of the root window.
  XConnection x(display_);
  if (!x.Connected()) return ::testing::AssertionFailure() << "cannot connect to the display";

  QProcessEnvironment environment = display_.ClientEnvironment();
  environment.insert("HOME", folder);
  environment.insert("XDG_CONFIG_HOME", folder + "/config");
  environment.insert("XDG_CACHE_HOME", folder + "/cache");
  windowManager_.setProcessEnvironment(environment);
  windowManager_.setProgram("openbox");
  windowManager_.setArguments({"--sm-disable"});
  windowManager_.setStandardInputFile(QProcess::nullDevice());
  windowManager_.setStandardOutputFile(folder + "/openbox.log");
  // Stderr is appended to the same log as stdout.
  windowManager_.setStandardErrorFile(folder + "/openbox.log", QIODevice::Append);
  StartTied(windowManager_);
  // It announces itself on the root window once it manages windows.
  if (!WaitUntil(
          [&] {
            // An exited openbox also ends the wait early; the state check below tells that case
            // apart from success.
            return x.RootHasProperty("_NET_SUPPORTING_WM_CHECK") || windowManager_.state() == QProcess::NotRunning;
          },
          kStartMs) ||
      windowManager_.state() == QProcess::NotRunning)
    return Failed(windowManager_, "openbox");

  sessionBus_.setProgram("dbus-daemon");
  // --print-address=1 writes the bus address to standard output, where FirstLine reads it.
  sessionBus_.setArguments({"--session", "--nofork", "--print-address=1"});
  sessionBus_.setStandardInputFile(QProcess::nullDevice());
  StartTied(sessionBus_);
  // Trimming removes the line end, and an empty address means the bus did not start.
  busAddress_ = QString::fromLatin1(FirstLine(sessionBus_, kStartMs)).trimmed();
  if (busAddress_.isEmpty()) return Failed(sessionBus_, "the session bus");

  // The AT-SPI launcher needs the session bus address to register on it.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
  accessibilityBus_.setProcessEnvironment(environment);
  accessibilityBus_.setProgram("/usr/libexec/at-spi-bus-launcher");
  accessibilityBus_.setArguments({"--launch-immediately"});
  accessibilityBus_.setStandardInputFile(QProcess::nullDevice());
  accessibilityBus_.setStandardOutputFile(folder + "/at-spi.log");
  accessibilityBus_.setStandardErrorFile(folder + "/at-spi.log", QIODevice::Append);
  StartTied(accessibilityBus_);
  // It puts the accessibility bus's address on the root window once that bus runs.
  if (!WaitUntil([&] { return x.RootHasProperty("AT_SPI_BUS") || accessibilityBus_.state() == QProcess::NotRunning; },
                 kStartMs) ||
      accessibilityBus_.state() == QProcess::NotRunning)
    return Failed(accessibilityBus_, "the accessibility bus");
  return ::testing::AssertionSuccess();
}

QProcessEnvironment Desktop::ClientEnvironment() const {
  QProcessEnvironment environment = display_.ClientEnvironment();
  environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
  // Qt programs expose their accessibility tree only with this switch on, so the AT-SPI reader can
  // see them.
  environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  return environment;
}

}  // namespace peers
