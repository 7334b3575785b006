#include "tests/support/MicrosocksProxy.h"

namespace peers {

MicrosocksProxy::MicrosocksProxy(Login login) : SocksProxy("microsocks", "/usr/bin/microsocks", login) {}

::testing::AssertionResult MicrosocksProxy::Configure(std::uint16_t port, QString&, QStringList& arguments) {
  // program stays as the constructor set it; only the arguments are filled in.
  arguments = {"-i", "127.0.0.1", "-p", QString::number(port)};
  if (Authentication() == Login::Password)
    arguments << "-u" << QString::fromStdString(UserName()) << "-P" << QString::fromStdString(Password());
  return ::testing::AssertionSuccess();
}

}  // namespace peers
