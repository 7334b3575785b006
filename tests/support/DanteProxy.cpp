/*
 * Configures Dante's SOCKS server for SocksProxy. Configure writes danted.conf in WorkDir with the
 * listening port and the SOCKS method, then sets danted's arguments. With a password login,
 * ConfigurePam writes a private PAM service and a user database and wraps the command in unshare.
 * The wrapper bind-mounts the private /etc/pam.d only inside a new mount namespace. RunToEnd runs
 * the one-shot helpers that build these files. The skip reason is cleared at each Configure and
 * set when the namespace is refused.
 */
#include "tests/support/DanteProxy.h"

#include "tests/support/EventWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace peers {

namespace {

constexpr int kRunMs = 10000;
const QString kUnshare = "/usr/bin/unshare";
// Mounts the folder given first over /etc/pam.d, then runs the rest.
const QString kMountPamAndRun = "pam=$1; shift; mount --bind \"$pam\" /etc/pam.d && exec \"$@\"";

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  // A write of zero bytes still counts as success, so empty text is accepted.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Runs a helper program to its end inside the event loop; false, with what it
// said, when it could not run, failed or took too long.
bool RunToEnd(const QString& program, const QStringList& arguments, QString& output) {
  QProcess process;
  // Merged channels put stdout and stderr into the one output.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool ended = WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kRunMs);
  output = QString::fromUtf8(process.readAll()).trimmed();
  if (!ended) {
    process.kill();
    // After the kill it waits again, so the process has ended before the QProcess object goes
    // away.
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kRunMs);
  }
  // When the program could not be started at all, Qt's error text replaces the empty output.
  if (process.error() == QProcess::FailedToStart) output = process.errorString();
  return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

DanteProxy::DanteProxy(Login login) : SocksProxy("dante", "/usr/sbin/danted", login) {}

::testing::AssertionResult DanteProxy::Configure(std::uint16_t port, QString& program, QStringList& arguments) {
  // This clears the skip reason left over from an earlier Configure.
  SetSkipReason({});
  if (!QFileInfo(program).isExecutable())
    return ::testing::AssertionFailure() << "cannot run " << program.toStdString()
                                         << " (scripts/install-deps installs the test servers)";
  const bool password = Authentication() == Login::Password;
  const QString config = WorkDir() + "/danted.conf";
  const QString text = QString("logoutput: stderr\n"
                               "internal: 127.0.0.1 port = %1\n"
                               "external: 127.0.0.1\n"
                               "clientmethod: none\n"
                               "socksmethod: %2\n"
                               "%3"
                               "client pass { from: 127.0.0.0/8 to: 0/0 }\n"
                               "socks pass { from: 127.0.0.0/8 to: 0/0 command: connect }\n")
                           .arg(port)
                           .arg(password ? "pam.username" : "none",
                                password ? "user.privileged: root\nuser.unprivileged: nobody\n" : "");
  if (!WriteText(config, text)) return ::testing::AssertionFailure() << "dante: cannot write " << config.toStdString();
  // danted writes its pid file into the proxy's own folder.
  arguments = {"-f", config, "-p", WorkDir() + "/danted.pid"};
  if (!password) return ::testing::AssertionSuccess();
  // The program path joins the arguments, because the wrapper later execs it as part of "$@".
  arguments.prepend(program);
  return ConfigurePam(program, arguments);
}

::testing::AssertionResult DanteProxy::ConfigurePam(QString& program, QStringList& arguments) {
  const QString pamDir = WorkDir() + "/pam.d";
  // Without the ".db" suffix, because pam_userdb adds it.
  const QString users = WorkDir() + "/users";  // pam_userdb adds ".db"
  if (!QDir().mkpath(pamDir) ||
      !WriteText(pamDir + "/sockd", "auth required pam_userdb.so db=" + users + "\naccount required pam_permit.so\n"))
    return ::testing::AssertionFailure() << "dante: cannot write the PAM service in " << pamDir.toStdString();
  // pam_userdb reads a Berkeley DB file; Debian's Python writes one.
  QString output;
  // The database is created afresh with mode 0600 and holds a single key: the user name, mapped to
  // the password.
  if (!RunToEnd("/usr/bin/python3",
                {"-c", "import dbm.ndbm, sys; d = dbm.ndbm.open(sys.argv[1], 'n', 0o600); d[sys.argv[2]] = sys.argv[3]",
                 users, QString::fromStdString(UserName()), QString::fromStdString(Password())},
                output))
    return ::testing::AssertionFailure() << "dante: cannot write the user file " << users.toStdString() << ": "
                                         << output.toStdString();
  // A trial run of the wrapper with "true" shows whether this machine allows the namespace and the
  // mount before danted depends on them.
  if (!RunToEnd(kUnshare, {"--mount", "--propagation", "private", "/bin/sh", "-c", kMountPamAndRun, "sh", pamDir, "true"},
                output)) {
    SetSkipReason("dante checks passwords through the PAM service \"sockd\"; a private /etc/pam.d for it needs a "
                  "mount namespace, which this machine refuses (" + output.toStdString() +
                  "), and the system's /etc/pam.d is not touched");
    return ::testing::AssertionFailure() << SkipReason();
  }
  // The final command is "unshare --mount ... sh -c <script> sh <pam.d> /usr/sbin/danted -f <conf>
  // -p <pid>".
  arguments = QStringList{"--mount", "--propagation", "private", "/bin/sh", "-c", kMountPamAndRun, "sh", pamDir} + arguments;
  program = kUnshare;
  return ::testing::AssertionSuccess();
}

}  // namespace peers
