#pragma once
// A real server from Debian, started on 127.0.0.1 for one test. Each server
// gets a port of its own (see PortReservation) and a temporary folder for its
// files. Destroying the object stops the server, and whatever it forked, by
// process id, and removes the folder.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>

#include "tests/support/PortReservation.h"

namespace peers {

class RealServer {
 public:
  virtual ~RealServer();
  RealServer(const RealServer&) = delete;
  RealServer& operator=(const RealServer&) = delete;

  // Starts the server and waits, inside the event loop, until it answers a
  // client; fails, saying why, when the server is missing or does not answer.
  ::testing::AssertionResult Start();
  // Ends the server and the processes it started, by their process ids.
  void Stop();
  // Starts the stopped server again on the port it had, as when a server
  // comes back after a restart.
  ::testing::AssertionResult StartAgain();

  std::uint16_t Port() const { return port_.Port(); }
  // What the server wrote to its standard output and error so far.
  QString LogText() const;
  qint64 Pid() const { return process_ ? process_->processId() : 0; }

  // Runs another program instead of the server's own, to see how a missing or
  // broken server is reported.
  void SetProgram(const QString& program) { program_ = program; }

 protected:
  RealServer(QString name, QString program);

  // The folder for the server's own files (configuration, log, data).
  QString WorkDir() const { return workDir_.path(); }

  // Prepares a start on the given port: folders, configuration, the program
  // (the server's own, or one that runs it) and its arguments.
  virtual ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) = 0;
  // What a client says first on connecting; empty when the server speaks first.
  virtual QByteArray Hello() const { return {}; }
  // Judges the server's first answer; nothing while the answer is incomplete.
  virtual std::optional<::testing::AssertionResult> JudgeAnswer(QTcpSocket& client) const = 0;

 private:
  ::testing::AssertionResult StartOnce(bool newPort, bool& portTaken);
  ::testing::AssertionResult AwaitAnswer();
  QString LogPath() const;

  QString name_;
  QString program_;
  QString command_;
  QTemporaryDir workDir_;
  PortReservation port_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace peers
