#pragma once
// microsocks on 127.0.0.1. With a password it answers the user-name and
// password request with 1, 0 (accepted) or 1, 2 (refused).

#include "tests/support/SocksProxy.h"

namespace peers {

class MicrosocksProxy : public SocksProxy {
 public:
  explicit MicrosocksProxy(Login login = Login::None);

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;
};

}  // namespace peers
