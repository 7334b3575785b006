#include "tests/support/PureFtpdServer.h"

#include <QFileInfo>

namespace peers {

namespace {

// The password checker that pure-authd runs for each log-in, with the account
// and password in its environment; it answers with the session's account and root.
constexpr char kCheckScript[] = R"(#!/bin/sh
if [ "$AUTHD_ACCOUNT" = '%1' ] && [ "$AUTHD_PASSWORD" = '%2' ]; then
  printf 'auth_ok:1\nuid:%3\ngid:%4\ndir:%5\nend\n'
else
  printf 'auth_ok:0\nend\n'
fi
)";

// Starts pure-authd behind the server, as a child of the same process tree.
constexpr char kLauncher[] = R"("$1" -s "$2" -r "$3" & shift 3; exec "$@")";

}  // namespace

PureFtpdServer::PureFtpdServer()
    : RealFtpServer("pure-ftpd", QString(kUnpackedPeers) + "/usr/sbin/pure-ftpd", "kavo", "Secret-42") {}

::testing::AssertionResult PureFtpdServer::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  const QString authd = QString(kUnpackedPeers) + "/usr/sbin/pure-authd";
  for (const QString& needed : {program, authd})
    if (auto installed = Installed(needed); !installed) return installed;
  Account ftp;
  if (auto found = FtpAccount(ftp); !found) return ::testing::AssertionFailure() << "pure-ftpd: " << found.message();
  const QString root = WorkDir() + "/root";
  if (auto made = MakeFolder(root, &ftp); !made) return ::testing::AssertionFailure() << "pure-ftpd: " << made.message();
  SetRoot(root, "/");

  if (auto reserved = ReservePassivePorts(); !reserved)
    return ::testing::AssertionFailure() << "pure-ftpd: " << reserved.message();

  const QString check = WorkDir() + "/check-password";
  auto written = WriteWorkFile(check,
                               QString(kCheckScript)
                                   .arg(QString::fromStdString(UserName()), QString::fromStdString(Password()))
                                   .arg(ftp.uid)
                                   .arg(ftp.gid)
                                   .arg(root)
                                   .toUtf8(),
                               true);
  if (!written) return ::testing::AssertionFailure() << "pure-ftpd: " << written.message();
  QFile::remove(AuthSocket());

  arguments = QStringList{"-c", kLauncher, "sh", authd, AuthSocket(), check, program,
                          "--bind", QString("127.0.0.1,%1").arg(port),
                          "--login", "extauth:" + AuthSocket(),
                          "--noanonymous", "--chrooteveryone", "--dontresolve",
                          "--passiveportrange", QString("%1:%2").arg(FirstPassivePort()).arg(LastPassivePort())} +
              extra_;
  program = "/bin/sh";
  return ::testing::AssertionSuccess();
}

std::optional<::testing::AssertionResult> PureFtpdServer::JudgeAnswer(QTcpSocket& client) const {
  // The greeting waits in the socket until the checker is there too.
  if (!QFileInfo::exists(AuthSocket())) return std::nullopt;
  return RealFtpServer::JudgeAnswer(client);
}

}  // namespace peers
