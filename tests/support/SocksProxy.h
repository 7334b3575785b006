#pragma once
// Real SOCKS 5 proxies from Debian, started on 127.0.0.1 for one test, with
// or without a user code and password:
//
//   MicrosocksProxy proxy(SocksProxy::Login::Password);   // or DanteProxy (their own headers)
//   ASSERT_TRUE(proxy.Start());
//   ... connect through 127.0.0.1:proxy.Port() as proxy.UserName() / proxy.Password() ...
//
// They let clients connect to any port of 127.0.0.1.

#include <string>

#include "tests/support/RealServer.h"

namespace peers {

class SocksProxy : public RealServer {
 public:
  enum class Login { None, Password };

  Login Authentication() const { return login_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  // Why the last Start failed although the proxy is installed, when this
  // machine does not allow what the proxy needs; empty otherwise. A test may
  // skip for this reason, never for a missing proxy.
  const std::string& SkipReason() const { return skipReason_; }

 protected:
  SocksProxy(QString name, QString program, Login login);

  void SetSkipReason(std::string reason) { skipReason_ = std::move(reason); }
  // Ready once it answers a greeting that offers no authentication.
  QByteArray Hello() const override;
  std::optional<::testing::AssertionResult> JudgeAnswer(QTcpSocket& client) const override;

 private:
  Login login_;
  std::string userName_ = "kavo";
  std::string password_ = "Secret-42";
  std::string skipReason_;
};

}  // namespace peers
