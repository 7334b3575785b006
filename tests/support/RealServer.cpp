#include "tests/support/RealServer.h"

#include "tests/support/EventWait.h"

#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace peers {

namespace {

constexpr int kStartMs = 10000;  // from launching the server to its first answer
constexpr int kStopMs = 5000;    // from SIGTERM to its exit, and again after SIGKILL
constexpr int kAttempts = 3;     // starts on fresh ports when another program took the port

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

// Whether the process has ended: it is gone, or a zombie that its new parent has yet to reap.
bool Gone(pid_t pid) {
  QFile stat("/proc/" + QString::number(pid) + "/stat");
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

}  // namespace

RealServer::RealServer(QString name, QString program)
    : name_(std::move(name)), program_(std::move(program)), workDir_(QDir::tempPath() + "/kavo-" + name_ + "-XXXXXX") {}

RealServer::~RealServer() { Stop(); }

QString RealServer::LogPath() const { return workDir_.filePath("server.log"); }

QString RealServer::LogText() const {
  QFile log(LogPath());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
}

::testing::AssertionResult RealServer::Start() {
  if (process_) return ::testing::AssertionFailure() << name_.toStdString() << " was started already";
  if (!workDir_.isValid())
    return ::testing::AssertionFailure() << name_.toStdString()
                                         << ": no temporary folder: " << workDir_.errorString().toStdString();
  for (int attempt = 1;; ++attempt) {
    bool portTaken = false;
    auto result = StartOnce(true, portTaken);
    if (result || !portTaken || attempt == kAttempts) return result;
  }
}

::testing::AssertionResult RealServer::StartAgain() {
  if (process_ || port_.Port() == 0)
    return ::testing::AssertionFailure() << name_.toStdString() << " is running, or never ran";
  bool portTaken = false;
  return StartOnce(false, portTaken);
}

::testing::AssertionResult RealServer::StartOnce(bool newPort, bool& portTaken) {
  std::string error;
  if (newPort && !port_.Reserve(error)) return ::testing::AssertionFailure() << name_.toStdString() << ": " << error;
  QString program = program_;
  QStringList arguments;
  if (auto configured = Configure(port_.Port(), program, arguments); !configured) return configured;
  command_ = program;
  QFile::remove(LogPath());

  process_ = std::make_unique<QProcess>();
  process_->setProgram(program);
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

  const auto answer = AwaitAnswer();
  if (answer) return answer;
  Stop();
  const QString log = LogText();
  portTaken = log.contains("Address already in use") || log.contains("could not bind");
  return ::testing::AssertionFailure()
         << name_.toStdString() << " did not start on 127.0.0.1:" << port_.Port() << ": " << answer.message()
         << "\n  command: " << program.toStdString() << " " << arguments.join(' ').toStdString()
         << "\n  its output: " << (log.isEmpty() ? QString("none") : log).toStdString();
}

::testing::AssertionResult RealServer::AwaitAnswer() {
  const std::uint32_t start = platform::GetTickCount();
  const auto remaining = [start] {
    return std::max(0, kStartMs - static_cast<int>(platform::GetTickCount() - start));
  };
  const auto exited = [this] { return process_->state() == QProcess::NotRunning; };

  WaitUntil([this] { return process_->state() != QProcess::Starting; }, remaining());
  if (exited())
    return ::testing::AssertionFailure() << "cannot run " << command_.toStdString() << ": "
                                         << process_->errorString().toStdString()
                                         << " (scripts/install-deps installs the test servers)";
  while (remaining() > 0) {
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port_.Port());
    if (!Hello().isEmpty()) socket.write(Hello());
    std::optional<::testing::AssertionResult> judged;
    WaitUntil([&] {
      judged = JudgeAnswer(socket);
      return judged || socket.state() == QAbstractSocket::UnconnectedState || exited();
    }, remaining());
    if (judged) return *judged;
    if (exited())
      return ::testing::AssertionFailure() << "it exited with code " << process_->exitCode()
                                           << " before answering";
    socket.abort();
    // Not listening yet: try again shortly (sooner if it exits).
    WaitUntil(exited, std::min(20, remaining()));
  }
  return ::testing::AssertionFailure() << "no answer within " << kStartMs << " ms";
}

void RealServer::Stop() {
  if (!process_) return;
  const auto root = static_cast<pid_t>(process_->processId());
  const auto exited = [this] { return process_->state() == QProcess::NotRunning; };
  // Every process of the tree holds the server's sockets until it has exited,
  // and a server may start helpers while it is being stopped.
  std::set<pid_t> tree;
  int signal = SIGTERM;
  const auto signalNewOnes = [&] {
    if (exited()) return;
    for (pid_t pid : ProcessTree(root))
      if (tree.insert(pid).second) kill(pid, signal);
  };
  const auto allGone = [&] {
    signalNewOnes();
    return exited() && std::all_of(tree.begin(), tree.end(), Gone);
  };
  signalNewOnes();
  if (!WaitUntil(allGone, kStopMs)) {
    signal = SIGKILL;
    for (pid_t pid : tree) kill(pid, signal);
    WaitUntil(allGone, kStopMs);
  }
  process_.reset();
}

}  // namespace peers
