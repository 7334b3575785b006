#include "tests/support/PyFtpdServer.h"

#include <QDir>

namespace peers {

namespace {

// pyftpdlib's throttled data handler, reading stores or sending files at the
// given bytes a second (0: at full speed), with a user. Its data sockets
// (active mode) get a small receive buffer when it reads slowly: over loopback
// a segment is 64 KiB, and the client would see its bytes taken only in steps
// of that size, where a slow link takes them a segment of 1.5 KB at a time.
constexpr const char* kThrottledScript = R"(
import socket, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

host, port, root, user, password, reading, sending = sys.argv[1:]

class Throttled(ThrottledDTPHandler):
    read_limit = int(reading)
    write_limit = int(sending)

class SmallWindow(ActiveDTP):
    def create_socket(self, family, type):
        super().create_socket(family, type)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = Throttled
if int(reading):
    FTPHandler.active_dtp = SmallWindow
FTPServer((host, int(port)), FTPHandler).serve_forever()
)";

// pyftpdlib's TLS handler (python3-openssl), requiring TLS before the log-in
// and on the data connections, with a user.
constexpr const char* kTlsScript = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer

host, port, root, user, password, certfile, keyfile = sys.argv[1:]
logging.basicConfig(level=logging.DEBUG)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
TLS_FTPHandler.authorizer = authorizer
TLS_FTPHandler.certfile = certfile
TLS_FTPHandler.keyfile = keyfile
TLS_FTPHandler.tls_control_required = True
TLS_FTPHandler.tls_data_required = True
FTPServer((host, int(port)), TLS_FTPHandler).serve_forever()
)";

}  // namespace

PyFtpdServer::PyFtpdServer(Login login, Pace pace)
    // Only Debian's own interpreter is sure to find the pyftpdlib module.
    : RealFtpServer("pyftpdlib", "/usr/bin/python3", login == Login::Anonymous ? "anonymous" : "kavo",
                    login == Login::Anonymous ? "guest@example.com" : "Secret-42"),
      login_(login),
      pace_(pace) {}

void PyFtpdServer::RequireTls(const QString& certificateFile, const QString& keyFile) {
  certificateFile_ = certificateFile;
  keyFile_ = keyFile;
}

::testing::AssertionResult PyFtpdServer::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  const QString root = WorkDir() + "/root";
  if (!QDir().mkpath(root)) return ::testing::AssertionFailure() << "cannot create " << root.toStdString();
  SetRoot(root, "/");
  const QString user = QString::fromStdString(UserName());
  const QString password = QString::fromStdString(Password());
  if (!certificateFile_.isEmpty()) {
    arguments = {"-c", kTlsScript, "127.0.0.1", QString::number(port), root, user, password, certificateFile_, keyFile_};
    return ::testing::AssertionSuccess();
  }
  if (pace_ != Pace::Full) {
    const bool slowStores = pace_ == Pace::SlowStores;
    arguments = {"-c", kThrottledScript, "127.0.0.1", QString::number(port), root, user, password,
                 slowStores ? "4096" : "0", slowStores ? "0" : "65536"};
    return ::testing::AssertionSuccess();
  }
  arguments = {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w", "-d", root, "-D"};
  if (login_ == Login::Password) arguments << "-u" << user << "-P" << password;
  return ::testing::AssertionSuccess();
}

}  // namespace peers
