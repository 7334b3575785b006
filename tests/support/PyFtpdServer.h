#pragma once
// pyftpdlib on 127.0.0.1: a user with a password, or anonymous access (any
// password); "/" is writable. It answers RETR with 125 and connects to the
// PORT address as soon as the PORT command arrives. A slow server takes
// stored data, or sends retrieved files, at a few KB/s, as over a slow link.
// Its log holds every command and reply (passwords masked).

#include "tests/support/RealFtpServer.h"

namespace peers {

class PyFtpdServer : public RealFtpServer {
 public:
  enum class Login { Password, Anonymous };
  // SlowStores: stores are read at 4 KB/s; SlowRetrieves: files are sent at
  // 64 KB/s (both with a user and password).
  enum class Pace { Full, SlowStores, SlowRetrieves };
  explicit PyFtpdServer(Login login = Login::Password, Pace pace = Pace::Full);

  // Explicit TLS, required of the log-in and of every data connection, with
  // that certificate and key (with a user and password, full speed).
  void RequireTls(const QString& certificateFile, const QString& keyFile);

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  Login login_;
  Pace pace_;
  QString certificateFile_;
  QString keyFile_;
};

}  // namespace peers
