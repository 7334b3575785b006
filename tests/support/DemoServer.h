#pragma once
// The demo FTP server that scripts/run starts (scripts/demo-server), run for
// one test in a temporary folder: user "demo", password "demo".

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace peers {

class DemoServer {
 public:
  DemoServer() = default;
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Starts the server and waits, inside the event loop, until it tells its port.
  ::testing::AssertionResult Start();
  std::uint16_t Port() const { return port_; }
  // The native path of a file the server serves ("/software/tool-1.0.zip").
  QString LocalPath(const QString& remotePath) const { return folder_.path() + "/site" + remotePath; }

 private:
  QTemporaryDir folder_;
  QProcess server_;
  std::uint16_t port_ = 0;
};

}  // namespace peers
