#pragma once
// A virtual X server (Xvfb) for one test: a display of its own, chosen by the
// server among the free ones, and stopped with the object.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace peers {

class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // Starts the server and waits, inside the event loop, until it accepts clients.
  ::testing::AssertionResult Start();
  // ":N".
  QString Name() const { return name_; }
  // The environment of a client of this display on Qt's real X platform (xcb).
  QProcessEnvironment ClientEnvironment() const;

 private:
  QProcess server_;
  QString name_;
};

}  // namespace peers
