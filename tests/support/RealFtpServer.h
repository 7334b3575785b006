#pragma once
// Real FTP servers from Debian, started on 127.0.0.1 for one test:
//
//   PyFtpdServer server;                 // or VsftpdServer (their own headers)
//   ASSERT_TRUE(server.Start());         // fails, saying why, when the server is missing
//   ... connect to 127.0.0.1:server.Port() as server.UserName() / server.Password() ...
//
// Each server gets a port of its own (see PortReservation) and a temporary
// folder, its root. Destroying the object stops the server by its process id
// and removes the folder.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/PortReservation.h"

namespace peers {

class RealFtpServer {
 public:
  virtual ~RealFtpServer();
  RealFtpServer(const RealFtpServer&) = delete;
  RealFtpServer& operator=(const RealFtpServer&) = delete;

  // Starts the server and waits, inside the event loop, until it answers "220".
  ::testing::AssertionResult Start();
  // Ends the server and the sessions it forked, by their process ids.
  void Stop();

  std::uint16_t Port() const { return port_.Port(); }
  qint64 Pid() const { return process_ ? process_->processId() : 0; }
  // The local folder that the server shows as "/".
  QString Root() const { return root_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  // A remote folder where the user may create, overwrite and append to files.
  const std::string& WritableDir() const { return writableDir_; }

  // Writes a file below Root(), creating folders on the way. What it creates
  // gets the owner of the folder it lands in (vsftpd's upload folder belongs to
  // the server's account) and may be read by everyone.
  ::testing::AssertionResult WriteFile(const QString& relativePath, const QByteArray& bytes) const;

  // Runs another program instead of the server's own, to see how a missing or
  // broken server is reported.
  void SetProgram(const QString& program) { program_ = program; }

 protected:
  RealFtpServer(QString name, QString program, std::string userName, std::string password);

  // The folder for the server's own files (root, configuration, log).
  QString WorkDir() const { return workDir_.path(); }
  void SetRoot(const QString& root, std::string writableDir);

  // Prepares a start on the given port: folders, configuration, arguments.
  virtual ::testing::AssertionResult Configure(std::uint16_t port, QStringList& arguments) = 0;

 private:
  ::testing::AssertionResult StartOnce(bool& portTaken);
  ::testing::AssertionResult AwaitWelcome();
  QString LogText() const;
  QString LogPath() const;

  QString name_;
  QString program_;
  std::string userName_;
  std::string password_;
  std::string writableDir_;
  QString root_;
  QTemporaryDir workDir_;
  PortReservation port_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace peers
