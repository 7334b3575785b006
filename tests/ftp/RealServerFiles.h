#pragma once
// The files of a test against a real server: its writable folder seen as
// local paths, a local folder of the test's own, and contents to compare.

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <string>

#include "tests/support/RealFtpServer.h"

// Bytes that differ from any other seed's, so a misplaced block shows.
inline QByteArray RandomBytes(qint64 size, unsigned seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

struct RealServerFiles {
  // A file of the server's writable folder, as a local path.
  QString Remote(const QString& name) const {
    return server->Root() + "/" + QString::fromStdString(server->WritableDir()) + "/" + name;
  }
  std::string Local(const char* name) const { return local.filePath(name).toStdString(); }
  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  }
  // True when the whole of bytes is written.
  static bool WriteLocal(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  }

  std::unique_ptr<peers::RealFtpServer> server;
  QTemporaryDir local;
};
