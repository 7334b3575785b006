#include "tests/support/PyFtpdServer.h"

#include <QDir>

namespace peers {

PyFtpdServer::PyFtpdServer(Login login)
    // Only Debian's own interpreter is sure to find the pyftpdlib module.
    : RealFtpServer("pyftpdlib", "/usr/bin/python3", login == Login::Password ? "kavo" : "anonymous",
                    login == Login::Password ? "Secret-42" : "guest@example.com"),
      login_(login) {}

::testing::AssertionResult PyFtpdServer::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  const QString root = WorkDir() + "/root";
  if (!QDir().mkpath(root)) return ::testing::AssertionFailure() << "cannot create " << root.toStdString();
  SetRoot(root, "/");
  arguments = {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w", "-d", root};
  if (login_ == Login::Password)
    arguments << "-u" << QString::fromStdString(UserName()) << "-P" << QString::fromStdString(Password());
  return ::testing::AssertionSuccess();
}

}  // namespace peers
