#pragma once
// A drive table of temporary folders for one test: no test sees the machine's
// own disks. The table and the current directory are restored afterwards.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "platform/Drives.h"
#include "platform/Paths.h"

class TempDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    oldCwd_ = QDir::currentPath();
    platform::SetDrives({});
  }
  void TearDown() override {
    QDir::setCurrent(oldCwd_);
    platform::UseDefaultDrives();
  }

  // Makes a folder for the drive and installs it; returns the folder.
  std::string AddDrive(char letter, platform::UINT type = platform::DRIVE_FIXED) {
    const std::string root = Native(std::string("drive-") + letter);
    QDir().mkpath(QString::fromStdString(root));
    platform::SetDrive({letter, root, type, {}, {}});
    return root;
  }
  // A native path below the test's temporary folder.
  std::string Native(const std::string& relative) const { return (temp_.path() + "/").toStdString() + relative; }
  static void MakeFolder(const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); }
  static void MakeFile(const std::string& path, const QByteArray& content = {}) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  static QByteArray ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir temp_;

 private:
  QString oldCwd_;
};
