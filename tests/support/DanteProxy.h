#pragma once
// Dante's SOCKS server (danted) on 127.0.0.1. Its password check goes
// through the PAM service "sockd"; with a password the server runs in a
// mount namespace of its own, where a private /etc/pam.d checks the proxy's
// user and password against a file in the proxy's folder, so nothing of the
// machine's own PAM set-up is touched. Where the machine refuses such a
// namespace (it needs root), Start fails with a SkipReason.

#include "tests/support/SocksProxy.h"

namespace peers {

class DanteProxy : public SocksProxy {
 public:
  explicit DanteProxy(Login login = Login::None);

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;

 private:
  // Writes the private PAM service and its user file and checks that a private
  // /etc/pam.d can be mounted; then runs danted below it.
  ::testing::AssertionResult ConfigurePam(QString& program, QStringList& arguments);
};

}  // namespace peers
