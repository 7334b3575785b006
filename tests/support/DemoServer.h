#pragma once
// The demo FTP server that scripts/run starts (scripts/demo-server), run for
// one test in a temporary folder: user "demo", password "demo", FTP over TLS
// offered with the server's self-signed certificate for 127.0.0.1.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace peers {

class DemoServer {
 public:
  // stateFolder keeps the server's certificate, key and last port between
  // starts, as for scripts/run; by default a folder of this server's own.
  explicit DemoServer(const QString& stateFolder = {});
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Starts the server and waits, inside the event loop, until it tells its port.
  ::testing::AssertionResult Start();
  std::uint16_t Port() const { return port_; }
  // The native path of a file the server serves ("/software/tool-1.0.zip").
  QString LocalPath(const QString& remotePath) const { return folder_.path() + "/site" + remotePath; }
  // The server's certificate (PEM) and key.
  QString CertificateFile() const { return state_ + "/certificate.pem"; }
  QString KeyFile() const { return state_ + "/key.pem"; }

 private:
  QTemporaryDir folder_;
  QString state_;
  QProcess server_;
  std::uint16_t port_ = 0;
};

}  // namespace peers
