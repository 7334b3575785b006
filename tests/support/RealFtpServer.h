#pragma once
// Real FTP servers from Debian, started on 127.0.0.1 for one test:
//
//   PyFtpdServer server;                 // or VsftpdServer, ProftpdServer, PureFtpdServer,
//                                        // InetutilsFtpdServer (their own headers)
//   ASSERT_TRUE(server.Start());         // fails, saying why, when the server is missing
//   ... connect to 127.0.0.1:server.Port() as server.UserName() / server.Password() ...
//
// The server's temporary folder holds its root.

#include <sys/types.h>

#include <string>

#include "tests/support/PortReservation.h"
#include "tests/support/RealServer.h"

namespace peers {

class RealFtpServer : public RealServer {
 public:
  // The local folder that the server shows as "/".
  QString Root() const { return root_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  // A remote folder where the user may create, overwrite and append to files.
  const std::string& WritableDir() const { return writableDir_; }

  // Writes a file below Root(), creating folders on the way. What it creates
  // gets the owner of the folder it lands in (vsftpd's upload folder belongs to
  // the server's account) and may be read by everyone.
  ::testing::AssertionResult WriteFile(const QString& relativePath, const QByteArray& bytes) const;

  // The server greets only inside TLS (implicit TLS): a start is complete once
  // it accepts a connection.
  void SetImplicitTls() { implicitTls_ = true; }

 protected:
  RealFtpServer(QString name, QString program, std::string userName, std::string password);

  // Where scripts/install-deps unpacks the servers that cannot be installed
  // beside vsftpd (proftpd, pure-ftpd, inetutils' ftpd).
  static constexpr char kUnpackedPeers[] = "/opt/kavo-peers";
  // Fails, saying how to get it, when the program is not there to run.
  static ::testing::AssertionResult Installed(const QString& program);

  // The "ftp" account that the vsftpd package creates: the servers run their
  // sessions under it.
  struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
  };
  static ::testing::AssertionResult FtpAccount(Account& account);
  // Creates the folder (and its parents) with mode 0755, given to the account when there is one.
  static ::testing::AssertionResult MakeFolder(const QString& path, const Account* owner = nullptr);
  // Writes a file of the server's own (configuration, a helper script), readable by root only.
  static ::testing::AssertionResult WriteWorkFile(const QString& path, const QByteArray& text, bool executable = false);

  void SetRoot(const QString& root, std::string writableDir);

  // Passive mode listens on a few reserved neighbouring ports, as a server
  // behind a firewall does.
  ::testing::AssertionResult ReservePassivePorts();
  std::uint16_t FirstPassivePort() const { return passivePorts_.Port(); }
  std::uint16_t LastPassivePort() const { return passivePorts_.Port() + kPassivePorts - 1; }

  // Ready once it greets with "220" (with implicit TLS: once it accepts).
  std::optional<::testing::AssertionResult> JudgeAnswer(QTcpSocket& client) const override;

 private:
  std::string userName_;
  std::string password_;
  std::string writableDir_;
  QString root_;
  bool implicitTls_ = false;
  static constexpr int kPassivePorts = 4;
  PortReservation passivePorts_;
};

}  // namespace peers
