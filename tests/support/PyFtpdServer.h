#pragma once
// pyftpdlib on 127.0.0.1: a user with a password, or anonymous access (any
// password); "/" is writable. It answers RETR with 125 and connects to the
// PORT address as soon as the PORT command arrives. A slow reader takes
// stored data at a few KB/s, as over a slow link. Its log holds every command
// and reply (passwords masked).

#include "tests/support/RealFtpServer.h"

namespace peers {

class PyFtpdServer : public RealFtpServer {
 public:
  enum class Login { Password, Anonymous };
  // Slow: stores are read at 4 KB/s (with a user and password).
  enum class Reading { Full, Slow };
  explicit PyFtpdServer(Login login = Login::Password, Reading reading = Reading::Full);

  // Explicit TLS, required of the log-in and of every data connection, with
  // that certificate and key (with a user and password, full speed).
  void RequireTls(const QString& certificateFile, const QString& keyFile);

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  Login login_;
  Reading reading_;
  QString certificateFile_;
  QString keyFile_;
};

}  // namespace peers
