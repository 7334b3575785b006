#pragma once
// pure-ftpd (unpacked by scripts/install-deps) in the foreground on 127.0.0.1:
// a user with a password, checked by a script of its own through pure-authd;
// its sessions run under the "ftp" account, locked into the root, which that
// account owns, so "/" is writable. It offers MLSD. Passive mode uses a few
// reserved ports.

#include "tests/support/RealFtpServer.h"

namespace peers {

class PureFtpdServer : public RealFtpServer {
 public:
  PureFtpdServer();

  // Options added to the server's command line, before a start ("--tls=1",
  // for example).
  void AddArguments(const QStringList& arguments) { extra_ += arguments; }

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;
  // Ready once it greets and the password checker listens.
  std::optional<::testing::AssertionResult> JudgeAnswer(QTcpSocket& client) const override;

 private:
  QString AuthSocket() const { return WorkDir() + "/authd.sock"; }

  QStringList extra_;
};

}  // namespace peers
