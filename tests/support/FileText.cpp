/*
 * Reads and writes whole files through QFile; a write that cannot open the file or writes fewer
 * bytes than given fails the test, naming the path.
 */
#include "tests/support/FileText.h"

#include <QFile>
#include <gtest/gtest.h>

std::string ReadFileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

void WriteFileText(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  // ASSERT_ only returns from this helper, so the calling test goes on unless it checks for a
  // fatal failure.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
  ASSERT_EQ(f.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size())) << path;
}
