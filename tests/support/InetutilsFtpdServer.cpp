#include "tests/support/InetutilsFtpdServer.h"

namespace peers {

namespace {

// Listens on 127.0.0.1 and runs the server for each connection with the
// connection as its standard input and output, as inetd does.
constexpr char kInetd[] = R"(
import os, signal, socket, sys
port, command = int(sys.argv[1]), sys.argv[2:]
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(16)
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
while True:
    connection, _ = listener.accept()
    if os.fork() == 0:
        listener.close()
        os.dup2(connection.fileno(), 0)
        os.dup2(connection.fileno(), 1)
        connection.close()
        os.execv(command[0], command)
    connection.close()
)";

// In the new mount namespace: the root over the ftp account's home, then the listener.
constexpr char kLauncher[] = R"(mount --bind "$1" "$2" && shift 2 && exec "$@")";

}  // namespace

InetutilsFtpdServer::InetutilsFtpdServer()
    : RealFtpServer("inetutils-ftpd", QString(kUnpackedPeers) + "/usr/sbin/ftpd", "anonymous", "guest@example.com") {}

::testing::AssertionResult InetutilsFtpdServer::Configure(std::uint16_t port, QString& program,
                                                          QStringList& arguments) {
  if (auto installed = Installed(program); !installed) return installed;
  Account ftp;
  if (auto found = FtpAccount(ftp); !found) return ::testing::AssertionFailure() << "ftpd: " << found.message();
  const QString root = WorkDir() + "/root", upload = root + "/upload";
  for (const auto& made : {MakeFolder(root), MakeFolder(upload, &ftp)})
    if (!made) return ::testing::AssertionFailure() << "ftpd: " << made.message();
  SetRoot(root, "/upload");

  // Uploads readable by all, as the other servers make them.
  arguments = {"--mount", "--propagation", "private", "/bin/sh", "-c", kLauncher, "sh", root, ftp.home,
               "/usr/bin/python3", "-c", kInetd, QString::number(port), program, "--umask=022"};
  program = "/usr/bin/unshare";
  return ::testing::AssertionSuccess();
}

}  // namespace peers
