#pragma once
// pyftpdlib on 127.0.0.1: a user with a password, or anonymous access (any
// password); "/" is writable. It answers RETR with 125 and connects to the
// PORT address as soon as the PORT command arrives.

#include "tests/support/RealFtpServer.h"

namespace peers {

class PyFtpdServer : public RealFtpServer {
 public:
  enum class Login { Password, Anonymous };
  explicit PyFtpdServer(Login login = Login::Password);

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  Login login_;
};

}  // namespace peers
