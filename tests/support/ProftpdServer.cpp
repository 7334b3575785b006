/*
 * Prepares a proftpd run: it checks the unpacked binary, finds the ftp account, makes a root that
 * account owns, reserves passive ports, then writes a user file and a configuration into the work
 * folder and names that configuration on the command line. Log-ins go through mod_auth_file only,
 * mapping the user to the ftp account's uid and gid with the root as home, which "DefaultRoot ~"
 * locks sessions into. Lines from AddConfiguration are appended after the generated ones, so they
 * count only when added before this runs.
 */
#include "tests/support/ProftpdServer.h"

#include <QFile>

namespace peers {

namespace {

// "Secret-42" in SHA-512 crypt, as the user file wants it.
constexpr char kPasswordHash[] =
    "$6$kavosalt$V73ITAh0muIQmNCMhdhs54ktvmUdUfn4vfEH7bpznOPg2mzSsvt.F.J4U1WLJ4rss1jYYLvJ8UyNXNT0BD15n.";

}  // namespace

// The password given here must be the one whose hash goes into the user file.
ProftpdServer::ProftpdServer()
    : RealFtpServer("proftpd", QString(kUnpackedPeers) + "/usr/sbin/proftpd", "kavo", "Secret-42") {}

::testing::AssertionResult ProftpdServer::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  if (auto installed = Installed(program); !installed) return installed;
  Account ftp;
  if (auto found = FtpAccount(ftp); !found) return ::testing::AssertionFailure() << "proftpd: " << found.message();
  // It looks up the root as the session's account before locking it in: the
  // account must pass through the work folder, though not read it.
  const QString root = WorkDir() + "/root";
  // Mode 0711: the owner keeps full access, while group and others may only pass through, enough
  // for the ftp account to reach the root below.
  if (!QFile::setPermissions(WorkDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                            QFile::ExeOther))
    return ::testing::AssertionFailure() << "proftpd: cannot open " << WorkDir().toStdString() << " to its account";
  // Owned by the ftp account, so sessions may write in "/".
  if (auto made = MakeFolder(root, &ftp); !made) return ::testing::AssertionFailure() << "proftpd: " << made.message();
  SetRoot(root, "/");

  // Must come before the configuration, which writes the first and last passive port into
  // PassivePorts.
  if (auto reserved = ReservePassivePorts(); !reserved)
    return ::testing::AssertionFailure() << "proftpd: " << reserved.message();

  const QString users = WorkDir() + "/users";
  // One line in the form name:hash:uid:gid::home:shell, for example
  // "kavo:<hash>:107:113::<work>/root:/bin/false"; the shell is why RequireValidShell is off.
  auto written = WriteWorkFile(users, QString("%1:%2:%3:%4::%5:/bin/false\n")
                                          .arg(QString::fromStdString(UserName()), kPasswordHash)
                                          .arg(ftp.uid)
                                          .arg(ftp.gid)
                                          .arg(root)
                                          .toUtf8());
  const QString config = WorkDir() + "/proftpd.conf";
  // The configuration is written only when the user file was, so written holds the first failure
  // for the check below.
  if (written)
    written = WriteWorkFile(config, QString("ServerType standalone\n"
                                            "DefaultAddress 127.0.0.1\n"
                                            "Port %1\n"
                                            "UseIPv6 off\n"
                                            "User ftp\n"
                                            "Group ftp\n"
                                            "PidFile %2/proftpd.pid\n"
                                            "ScoreboardFile %2/proftpd.scoreboard\n"
                                            "DelayTable none\n"
                                            "WtmpLog off\n"
                                            "TransferLog none\n"
                                            "SystemLog none\n"
                                            "UseReverseDNS off\n"
                                            "ModulePath %3\n"
                                            "AuthOrder mod_auth_file.c\n"
                                            "AuthUserFile %4\n"
                                            "RequireValidShell off\n"
                                            "DefaultRoot ~\n"
                                            "AllowOverwrite on\n"
                                            "AllowStoreRestart on\n"
                                            "PassivePorts %5 %6\n")
                                        .arg(port)
                                        .arg(WorkDir(), QString(kUnpackedPeers) + "/usr/lib/proftpd", users)
                                        .arg(FirstPassivePort())
                                        .arg(LastPassivePort())
                                        .toUtf8() +
                                    extra_.toUtf8());
  if (!written) return ::testing::AssertionFailure() << "proftpd: " << written.message();
  // In the foreground, its messages on standard error.
  arguments = {"--nodaemon", "--config", config};
  return ::testing::AssertionSuccess();
}

}  // namespace peers
