// The mount table watch, tried for real in a private mount namespace of this
// test program, so that mounting here touches nothing outside it.

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DeviceChanges.h"
#include "platform/Drives.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScopedEnv.h"

using namespace platform;

namespace {

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// Runs before main, while the process has one thread, as unshare requires.
const bool privateMounts = [] {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWNS | (uid != 0 ? CLONE_NEWUSER : 0)) != 0) return false;
  if (uid != 0 && !(WriteFile("/proc/self/setgroups", "deny") &&
                    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
    return false;
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

std::optional<Drive> DriveAt(const std::string& root) {
  for (const Drive& d : Drives())
    if (d.root == root) return d;
  return std::nullopt;
}

}  // namespace

TEST(MountWatch, AMountedRamDiskGetsALetterAndWindowsAreTold) {
  if (!privateMounts) GTEST_SKIP() << "no private mount namespace here";
  const testsupport::ScopedEnv drives("KAVO_DRIVES", std::nullopt);
  UseDefaultDrives();
  QTemporaryDir temp;
  const std::string ram = QDir::cleanPath(temp.path()).toStdString() + "/ram";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ram)));

  std::vector<WPARAM> heard;
  const MessageWindow window([&](UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_DEVICECHANGE) heard.push_back(w);
  });
  RegisterDeviceChangeWindow(window.Handle());
  EXPECT_FALSE(DriveAt(ram));

  ASSERT_EQ(::mount("kavo-test", ram.c_str(), "tmpfs", 0, "size=1m"), 0);
  ASSERT_TRUE(peers::WaitUntil([&] { return heard.size() >= 1; })) << "no WM_DEVICECHANGE after mounting";
  EXPECT_EQ(heard[0], DBT_DEVICEARRIVAL);
  const auto drive = DriveAt(ram);
  ASSERT_TRUE(drive);
  const std::string root = std::string(1, drive->letter) + ":\\";
  EXPECT_EQ(GetDriveTypeA(root.c_str()), DRIVE_RAMDISK);
  EXPECT_EQ(WindowsPath(ram + "/file"), root + "file");
  EXPECT_TRUE(GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

  ASSERT_EQ(::umount(ram.c_str()), 0);
  ASSERT_TRUE(peers::WaitUntil([&] { return heard.size() >= 2; })) << "no WM_DEVICECHANGE after unmounting";
  EXPECT_EQ(heard[1], DBT_DEVICEREMOVECOMPLETE);
  EXPECT_FALSE(DriveAt(ram));
  EXPECT_EQ(GetDriveTypeA(root.c_str()), DRIVE_NO_ROOT_DIR);

  UnregisterDeviceChangeWindow(window.Handle());
}
