#pragma once
// vsftpd in the foreground on 127.0.0.1, anonymous only: USER anonymous is
// answered with 230 at once (no password asked). "/" is read-only; uploads,
// overwrites, appends and new folders go below "/upload". It connects to the
// PORT address after RETR or STOR and answers 150; in passive mode it listens
// on a few reserved ports of its own.

#include "tests/support/RealFtpServer.h"

namespace peers {

class VsftpdServer : public RealFtpServer {
 public:
  VsftpdServer();

  // Lines added at the end of the server's configuration, before a start
  // (ssl_enable=YES and its companions, for example).
  void AddConfiguration(const QString& lines) { extra_ += lines + "\n"; }

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  QString extra_;
};

}  // namespace peers
