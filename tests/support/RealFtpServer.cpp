/*
 * Helpers that the FTP server wrappers share: reserving a passive port range, checking that a
 * program can run, preparing folders and files with set owners and modes, and judging from the
 * first reply whether a start is complete. WriteFile needs SetRoot to have run first, since it
 * builds every path from root_. It creates missing folders one level at a time, so each takes the
 * owner of its parent through Adopt, and then the file takes the owner of its folder. The start-up
 * wait calls JudgeAnswer again and again on one socket until it gives a verdict.
 */
#include "tests/support/RealFtpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace peers {

namespace {

// Gives what was created at path the owner of its folder and the given mode.
bool Adopt(const QString& path, mode_t mode) {
  // The folder's owner comes from stat. Because of the && chain, a failed stat skips chown and
  // chmod, and a failed chown skips chmod, so any failing step returns false.
  struct stat folder {};
  const QByteArray native = QFile::encodeName(path);
  return stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
         chown(native.constData(), folder.st_uid, folder.st_gid) == 0 && chmod(native.constData(), mode) == 0;
}

}  // namespace

RealFtpServer::RealFtpServer(QString name, QString program, std::string userName, std::string password)
    : RealServer(std::move(name), std::move(program)),
      userName_(std::move(userName)),
      password_(std::move(password)) {}

::testing::AssertionResult RealFtpServer::ReservePassivePorts() {
  std::string error;
  // The range is kPassivePorts ports from Port() on, so a reservation at 40000 gives First 40000
  // and Last 40003.
  if (!passivePorts_.Reserve(error, kPassivePorts)) return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}

void RealFtpServer::SetRoot(const QString& root, std::string writableDir) {
  root_ = root;
  writableDir_ = std::move(writableDir);
}

::testing::AssertionResult RealFtpServer::Installed(const QString& program) {
  // A missing file is not executable either, so this one check covers both cases.
  if (QFileInfo(program).isExecutable()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot run " << program.toStdString()
                                       << " (scripts/install-deps installs the test servers)";
}

::testing::AssertionResult RealFtpServer::FtpAccount(Account& account) {
  // getpwnam returns static storage, so the fields are copied out at once.
  const passwd* ftp = getpwnam("ftp");
  if (!ftp) return ::testing::AssertionFailure() << "there is no \"ftp\" account (the vsftpd package creates it)";
  account = {ftp->pw_uid, ftp->pw_gid, QFile::decodeName(ftp->pw_dir)};
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealFtpServer::MakeFolder(const QString& path, const Account* owner) {
  const QByteArray native = QFile::encodeName(path);
  // mkpath also succeeds when the folder exists, and chmod still runs then. Only the last folder
  // gets 0755, not parents that mkpath created.
  if (!QDir().mkpath(path) || chmod(native.constData(), 0755) != 0)
    return ::testing::AssertionFailure() << "cannot create " << path.toStdString();
  // Only the folder itself changes owner, not its parents.
  if (owner && chown(native.constData(), owner->uid, owner->gid) != 0)
    return ::testing::AssertionFailure() << "cannot give " << path.toStdString()
                                         << " to the ftp account: " << std::strerror(errno);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealFtpServer::WriteWorkFile(const QString& path, const QByteArray& text, bool executable) {
  QFile file(path);
  // The permissions replace any earlier ones: 0600, or 0700 when executable. A failed write or
  // setPermissions leaves the file in place but still reports failure.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
      !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions())))
    return ::testing::AssertionFailure() << "cannot write " << path.toStdString() << ": " << file.errorString().toStdString();
  return ::testing::AssertionSuccess();
}

std::optional<::testing::AssertionResult> RealFtpServer::JudgeAnswer(QTcpSocket& client) const {
  // With implicit TLS the greeting arrives encrypted and cannot be read as a line, so an accepted
  // connection counts as an answer.
  if (implicitTls_ && client.state() == QAbstractSocket::ConnectedState) return ::testing::AssertionSuccess();
  // Without a whole line the verdict waits for the next call.
  if (!client.canReadLine()) return std::nullopt;
  const QByteArray line = client.readLine().trimmed();
  // "220 ready" passes. Any other whole line, such as "421 Too many", fails with that line quoted.
  if (line.startsWith("220")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "it greeted with \"" << line.toStdString() << "\" instead of 220";
}

::testing::AssertionResult RealFtpServer::WriteFile(const QString& relativePath, const QByteArray& bytes) const {
  const QString path = QDir(root_).filePath(relativePath);
  // Create the missing folders one by one, so that each takes its parent's owner.
  const QStringList folders = QFileInfo(relativePath).path().split('/', Qt::SkipEmptyParts);
  QString folder = root_;
  for (const QString& name : folders) {
    if (name == ".") continue;
    folder += "/" + name;
    // A folder that already exists keeps its owner and mode. Only new folders are adopted.
    if (!QFileInfo(folder).isDir() && !(QDir().mkdir(folder) && Adopt(folder, 0755)))
      return ::testing::AssertionFailure() << "cannot create the folder " << folder.toStdString();
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return ::testing::AssertionFailure() << "cannot write " << path.toStdString() << ": "
                                         << file.errorString().toStdString();
  // The file is closed before it is given away, so every byte is on disk before chown and chmod
  // run.
  file.close();
  // 0644 lets the server's session account read a file that belongs to the folder's owner.
  if (!Adopt(path, 0644)) return ::testing::AssertionFailure() << "cannot give " << path.toStdString() << " away";
  return ::testing::AssertionSuccess();
}

}  // namespace peers
