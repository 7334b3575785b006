#pragma once
// A desktop for one test, as a user has one: a virtual X server (Xvfb) with a
// window manager (openbox), a session bus of its own (as dbus-run-session
// gives) and the accessibility bus announced on it, so that programs started
// with ClientEnvironment() can be read through AT-SPI. Stopped with the object.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "tests/support/XvfbDisplay.h"

namespace peers {

class Desktop {
 public:
  Desktop() = default;
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Starts the display, the window manager and both buses, waiting inside the
  // event loop until each is ready; folder takes their files.
  ::testing::AssertionResult Start(const QString& folder);
  const XvfbDisplay& Display() const { return display_; }
  // The environment of a program on this desktop: Qt's X platform, the
  // session bus, and accessibility switched on.
  QProcessEnvironment ClientEnvironment() const;

 private:
  XvfbDisplay display_;
  QProcess windowManager_;
  QProcess sessionBus_;
  QProcess accessibilityBus_;
  QString busAddress_;
};

}  // namespace peers
