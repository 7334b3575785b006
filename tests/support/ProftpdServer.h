#pragma once
// proftpd (unpacked by scripts/install-deps) in the foreground on 127.0.0.1:
// a user with a password from a file of its own, its sessions run under the
// "ftp" account and locked into the root, which that account owns, so "/" is
// writable. It offers MLSD. Passive mode uses a few reserved ports.

#include "tests/support/RealFtpServer.h"

namespace peers {

class ProftpdServer : public RealFtpServer {
 public:
  ProftpdServer();

  // Lines added at the end of the server's configuration, before a start
  // (mod_tls's, for example: LoadModule finds the unpacked modules).
  void AddConfiguration(const QString& lines) { extra_ += lines + "\n"; }

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  QString extra_;
};

}  // namespace peers
