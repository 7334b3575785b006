#include "tests/support/DemoServer.h"

#include <QFile>

#include "tests/support/EventWait.h"

namespace peers {
namespace {

constexpr int kStartMs = 30000;

}  // namespace

DemoServer::~DemoServer() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(5000)) server_.kill();
  server_.waitForFinished(5000);
}

::testing::AssertionResult DemoServer::Start() {
  server_.setProgram(KAVO_SOURCE_DIR "/scripts/demo-server");
  server_.setArguments({folder_.path() + "/site"});
  server_.setStandardInputFile(QProcess::nullDevice());
  server_.setStandardErrorFile(folder_.path() + "/server.log");
  server_.start();
  QByteArray output;
  WaitUntil(
      [&] {
        output += server_.readAllStandardOutput();
        return output.contains('\n') || server_.state() == QProcess::NotRunning;
      },
      kStartMs);
  const QList<QByteArray> words = output.trimmed().split(' ');
  if (words.size() == 2 && words[0] == "port") port_ = static_cast<std::uint16_t>(words[1].toUInt());
  if (port_ == 0) {
    QFile log(folder_.path() + "/server.log");
    log.open(QIODevice::ReadOnly);
    return ::testing::AssertionFailure() << "the demo server did not start: " << output.toStdString()
                                         << log.readAll().toStdString();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace peers
