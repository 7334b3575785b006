#include "tests/support/RealFtpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace peers {

namespace {

// Gives what was created at path the owner of its folder and the given mode.
bool Adopt(const QString& path, mode_t mode) {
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

void RealFtpServer::SetRoot(const QString& root, std::string writableDir) {
  root_ = root;
  writableDir_ = std::move(writableDir);
}

std::optional<::testing::AssertionResult> RealFtpServer::JudgeAnswer(QTcpSocket& client) const {
  if (!client.canReadLine()) return std::nullopt;
  const QByteArray line = client.readLine().trimmed();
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
    if (!QFileInfo(folder).isDir() && !(QDir().mkdir(folder) && Adopt(folder, 0755)))
      return ::testing::AssertionFailure() << "cannot create the folder " << folder.toStdString();
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return ::testing::AssertionFailure() << "cannot write " << path.toStdString() << ": "
                                         << file.errorString().toStdString();
  file.close();
  if (!Adopt(path, 0644)) return ::testing::AssertionFailure() << "cannot give " << path.toStdString() << " away";
  return ::testing::AssertionSuccess();
}

}  // namespace peers
