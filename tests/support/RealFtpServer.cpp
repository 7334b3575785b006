#include "tests/support/RealFtpServer.h"

#include "tests/support/EventWait.h"

#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace peers {

namespace {

constexpr int kStartMs = 10000;  // from launching the server to its "220"
constexpr int kStopMs = 5000;    // from SIGTERM to its exit, and again after SIGKILL
constexpr int kAttempts = 3;     // starts on fresh ports when another program took the port

// Gives what was created at path the owner of its folder and the given mode.
bool Adopt(const QString& path, mode_t mode) {
  struct stat folder {};
  const QByteArray native = QFile::encodeName(path);
  return stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
         chown(native.constData(), folder.st_uid, folder.st_gid) == 0 && chmod(native.constData(), mode) == 0;
}

// The process and all processes below it, found through /proc. Signals go to
// each of them by id: vsftpd starts every session in a session of its own,
// out of reach of a signal to the server's process group.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const pid_t pid = entry.toInt(&isPid);
    QFile stat("/proc/" + entry + "/stat");
    if (!isPid || !stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...", where the name may hold blanks and parentheses.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1) children.emplace(fields[1].toInt(), pid);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto child = first; child != last; ++child) tree.push_back(child->second);
  }
  return tree;
}

}  // namespace

RealFtpServer::RealFtpServer(QString name, QString program, std::string userName, std::string password)
    : name_(std::move(name)),
      program_(std::move(program)),
      userName_(std::move(userName)),
      password_(std::move(password)),
      workDir_(QDir::tempPath() + "/kavo-" + name_ + "-XXXXXX") {}

RealFtpServer::~RealFtpServer() { Stop(); }

void RealFtpServer::SetRoot(const QString& root, std::string writableDir) {
  root_ = root;
  writableDir_ = std::move(writableDir);
}

QString RealFtpServer::LogPath() const { return workDir_.filePath("server.log"); }

QString RealFtpServer::LogText() const {
  QFile log(LogPath());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
}

::testing::AssertionResult RealFtpServer::Start() {
  if (process_) return ::testing::AssertionFailure() << name_.toStdString() << " was started already";
  if (!workDir_.isValid())
    return ::testing::AssertionFailure() << name_.toStdString()
                                         << ": no temporary folder: " << workDir_.errorString().toStdString();
  for (int attempt = 1;; ++attempt) {
    bool portTaken = false;
    auto result = StartOnce(portTaken);
    if (result || !portTaken || attempt == kAttempts) return result;
  }
}

::testing::AssertionResult RealFtpServer::StartOnce(bool& portTaken) {
  std::string error;
  if (!port_.Reserve(error)) return ::testing::AssertionFailure() << name_.toStdString() << ": " << error;
  QStringList arguments;
  if (auto configured = Configure(port_.Port(), arguments); !configured) return configured;
  QFile::remove(LogPath());

  process_ = std::make_unique<QProcess>();
  process_->setProgram(program_);
  process_->setArguments(arguments);
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  // In the child: all three standard descriptors on the log file, opened for
  // reading and writing (vsftpd writes its start-up errors to standard input).
  const QByteArray logPath = QFile::encodeName(LogPath());
  process_->setChildProcessModifier([logPath] {
    const int fd = open(logPath.constData(), O_RDWR | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
  });
  process_->start();

  const auto welcome = AwaitWelcome();
  if (welcome) return welcome;
  Stop();
  const QString log = LogText();
  portTaken = log.contains("Address already in use") || log.contains("could not bind");
  return ::testing::AssertionFailure()
         << name_.toStdString() << " did not start on 127.0.0.1:" << port_.Port() << ": " << welcome.message()
         << "\n  command: " << program_.toStdString() << " " << arguments.join(' ').toStdString()
         << "\n  its output: " << (log.isEmpty() ? QString("none") : log).toStdString();
}

::testing::AssertionResult RealFtpServer::AwaitWelcome() {
  const std::uint32_t start = platform::GetTickCount();
  const auto remaining = [start] {
    return std::max(0, kStartMs - static_cast<int>(platform::GetTickCount() - start));
  };
  const auto exited = [this] { return process_->state() == QProcess::NotRunning; };

  WaitUntil([this] { return process_->state() != QProcess::Starting; }, remaining());
  if (exited())
    return ::testing::AssertionFailure() << "cannot run " << program_.toStdString() << ": "
                                         << process_->errorString().toStdString()
                                         << " (scripts/install-deps installs the test servers)";
  while (remaining() > 0) {
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port_.Port());
    WaitUntil([&] { return socket.canReadLine() || socket.state() == QAbstractSocket::UnconnectedState || exited(); },
              remaining());
    if (socket.canReadLine()) {
      const QByteArray line = socket.readLine().trimmed();
      if (line.startsWith("220")) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "it greeted with \"" << line.toStdString() << "\" instead of 220";
    }
    if (exited())
      return ::testing::AssertionFailure() << "it exited with code " << process_->exitCode()
                                           << " before answering";
    socket.abort();
    // Not listening yet: try again shortly (sooner if it exits).
    WaitUntil(exited, std::min(20, remaining()));
  }
  return ::testing::AssertionFailure() << "no \"220\" within " << kStartMs << " ms";
}

void RealFtpServer::Stop() {
  if (!process_) return;
  const auto exited = [this] { return process_->state() == QProcess::NotRunning; };
  if (!exited()) {
    const std::vector<pid_t> tree = ProcessTree(static_cast<pid_t>(process_->processId()));
    const auto send = [&tree](int sig) {
      for (pid_t pid : tree) kill(pid, sig);
    };
    send(SIGTERM);
    if (!WaitUntil(exited, kStopMs)) {
      send(SIGKILL);
      WaitUntil(exited, kStopMs);
    }
  }
  process_.reset();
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
