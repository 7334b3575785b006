#include "tests/support/VsftpdServer.h"

namespace peers {

// Logs in as anonymous with an empty password.
VsftpdServer::VsftpdServer() : RealFtpServer("vsftpd", "/usr/sbin/vsftpd", "anonymous", "") {}

::testing::AssertionResult VsftpdServer::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  // Anonymous sessions run as the account that the package creates.
  Account ftp;
  if (auto found = FtpAccount(ftp); !found) return ::testing::AssertionFailure() << "vsftpd: " << found.message();

  // vsftpd refuses an anonymous root that its account may write to, so the
  // root stays read-only and uploads go to a folder owned by that account.
  const QString root = WorkDir() + "/root", upload = root + "/upload", empty = WorkDir() + "/empty";
  // Only the upload folder is given to the ftp account; root and empty keep the test's owner.
  for (const auto& made : {MakeFolder(root), MakeFolder(empty), MakeFolder(upload, &ftp)})
    if (!made) return ::testing::AssertionFailure() << "vsftpd: " << made.message();
  SetRoot(root, "/upload");

  if (auto reserved = ReservePassivePorts(); !reserved)
    return ::testing::AssertionFailure() << "vsftpd: " << reserved.message();

  const QString config = WorkDir() + "/vsftpd.conf";
  // QString::arg fills the lowest remaining placeholder: .arg(port) takes %1, .arg(root, empty)
  // takes %2 and %3, and the two passive ports take %4 and %5.
  auto written = WriteWorkFile(config, QString("listen=YES\n"
                     "listen_ipv6=NO\n"
                     "listen_address=127.0.0.1\n"
                     "listen_port=%1\n"
                     "background=NO\n"
                     "anonymous_enable=YES\n"
                     "local_enable=NO\n"
                     "no_anon_password=YES\n"
                     "anon_root=%2\n"
                     "write_enable=YES\n"
                     "anon_upload_enable=YES\n"
                     "anon_mkdir_write_enable=YES\n"
                     "anon_other_write_enable=YES\n"
                     "anon_umask=022\n"
                     "port_enable=YES\n"
                     "connect_from_port_20=NO\n"
                     "pasv_enable=YES\n"
                     "pasv_min_port=%4\n"
                     "pasv_max_port=%5\n"
                     "seccomp_sandbox=NO\n"
                     "secure_chroot_dir=%3\n"
                     "xferlog_enable=NO\n")
                 .arg(port)
                 .arg(root, empty)
                 .arg(FirstPassivePort())
                 .arg(LastPassivePort())
                 .toUtf8() + extra_.toUtf8());
  if (!written) return ::testing::AssertionFailure() << "vsftpd: " << written.message();
  // program is left as given by the caller.
  arguments = {config};
  return ::testing::AssertionSuccess();
}

}  // namespace peers
