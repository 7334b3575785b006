/*
 * Runs scripts/demo-server for one test, serving folder_/site and keeping its state in state_.
 * Start learns the port from the server's first output line "port N" and, on failure, reports
 * server.log. The destructor stops the server.
 */
#include "tests/support/DemoServer.h"

#include <QFile>

#include "tests/support/ChildProcess.h"

namespace peers {
namespace {

constexpr int kStartMs = 30000;

}  // namespace

DemoServer::DemoServer(const QString& stateFolder)
    : state_(stateFolder.isEmpty() ? folder_.path() + "/state" : stateFolder) {}

DemoServer::~DemoServer() { Stop(server_); }

::testing::AssertionResult DemoServer::Start() {
  server_.setProgram(KAVO_SOURCE_DIR "/scripts/demo-server");
  server_.setArguments({folder_.path() + "/site", state_});
  server_.setStandardInputFile(QProcess::nullDevice());
  server_.setStandardErrorFile(folder_.path() + "/server.log");
  StartTied(server_);
  // Its first line tells the port once it accepts connections.
  const QList<QByteArray> words = FirstLine(server_, kStartMs).split(' ');
  // port_ stays 0 unless the line is exactly two words, "port" and a number other than 0.
  if (words.size() == 2 && words[0] == "port") port_ = static_cast<std::uint16_t>(words[1].toUInt());
  if (port_ == 0) {
    QFile log(folder_.path() + "/server.log");
    // The log's text goes into the failure message.
    log.open(QIODevice::ReadOnly);
    return ::testing::AssertionFailure() << "the demo server did not start: " << log.readAll().toStdString();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace peers
