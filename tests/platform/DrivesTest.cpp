/*
 * Checks the drive letters the platform layer presents in place of Windows drives. A drive table
 * can come from a KAVO_DRIVES text parsed by ParseDriveList, from SetDrives, or from DefaultDrives
 * built on parsed lines of the Linux mount table. The Win32-style calls GetLogicalDrives,
 * GetDriveTypeA and GetVolumeInformationA answer from that table. TempDrivesTest supplies
 * temporary drives with chosen types, labels and serials. Describe turns a drive list into
 * "letter=root:type;" text, so a whole table is compared in one expectation.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "tests/platform/TempDrives.h"
#include "tests/support/ScopedEnv.h"

using namespace platform;

namespace {

// The type is printed as its number, for example 3 for DRIVE_FIXED.
std::string Describe(const std::vector<Drive>& drives) {
  std::string out;
  for (const Drive& d : drives) out += std::string(1, d.letter) + "=" + d.root + ":" + std::to_string(d.type) + ";";
  return out;
}

}  // namespace

TEST(DriveList, ParsesEntriesAndReportsEachBadOne) {
  std::vector<std::string> errors;
  const auto drives = ParseDriveList(
      " c=/home/me ; D=/media/usb:removable;;E=/srv/a:b/c;F=/net:REMOTE;G=rel/path;H=/x:floppy;I;D=/again;"
      "R=/mnt/ram:ramdisk;S=/cd:cdrom;U=/u:unknown;V=/f:fixed",
      errors);
  // Entries are trimmed and their letters upper-cased. An entry without a type is fixed (3), and
  // type words ignore case, so REMOTE gives 4. An empty entry is skipped silently. E keeps "b/c"
  // as part of its folder instead of reading it as a type, unlike H's "floppy".
  EXPECT_EQ(Describe(drives),
            "C=/home/me:3;D=/media/usb:2;E=/srv/a:b/c:3;F=/net:4;R=/mnt/ram:6;S=/cd:5;U=/u:0;V=/f:3;");
  // Four errors, in entry order: G, H, the bare I, and the second D, whose first entry is kept.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("\"G=rel/path\": the folder must be an absolute path"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("unknown drive type \"floppy\""), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("\"I\""), std::string::npos) << errors[2];
  EXPECT_NE(errors[3].find("drive D: is given twice"), std::string::npos) << errors[3];
}

TEST(DriveList, EnvironmentIsReadWhenTheTableIsFirstNeeded) {
  const testsupport::ScopedEnv drives("KAVO_DRIVES", "C=/;d=/media/usb:removable;Q=/nowhere/at/all:cdrom");
  UseDefaultDrives();
  // Bit n stands for the letter 'A'+n, so C is bit 2, D bit 3 and Q bit 16.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 16));
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("d:\\"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeA("Q:"), DRIVE_CDROM) << "a drive whose folder is missing keeps its type";
  // E is not in the table.
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeA("C:\\WINDOWS\\"), DRIVE_NO_ROOT_DIR) << "not a root";
  EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_NO_ROOT_DIR);
  drives.Set("C=relative/path");
  UseDefaultDrives();
  EXPECT_EQ(FindDrive('C')->root, "/") << "nothing usable: the default table, where C: is /";
  drives.Set(std::nullopt);
  // Clearing the variable and reloading leaves the default table for later tests.
  UseDefaultDrives();
}

TEST(DriveList, InstallingRefusesBadDrives) {
  // Refused: a letter that is not a letter, a relative folder, and the same letter twice in either
  // case.
  EXPECT_THROW(SetDrives({{'1', "/tmp", DRIVE_FIXED, {}, {}}}), std::invalid_argument);
  EXPECT_THROW(SetDrives({{'C', "tmp", DRIVE_FIXED, {}, {}}}), std::invalid_argument);
  EXPECT_THROW(SetDrives({{'C', "/a", DRIVE_FIXED, {}, {}}, {'c', "/b", DRIVE_FIXED, {}, {}}}),
               std::invalid_argument);
  // Puts the default table back for later tests.
  UseDefaultDrives();
}

TEST(MountTable, ParsesMountInfoLines) {
  const auto mounts = ParseMountInfo(
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "90 28 8:17 / /media/me/MY\\040STICK rw,nosuid shared:5 master:1 - vfat /dev/sdb1 rw\n"
      "garbage line\n"
      "91 28 0:50 / /mnt/a\\134b rw - nfs4 server:/export rw\n");
  // The line without the mountinfo layout is dropped, leaving three entries.
  ASSERT_EQ(mounts.size(), 3u);
  // Fields are ID, parent, device, root, mount point, options, optional fields up to "-", then
  // type, source and super options; \040 in the mount point becomes a blank.
  EXPECT_EQ(mounts[1].device, "8:17");
  EXPECT_EQ(mounts[1].mountPoint, "/media/me/MY STICK");
  EXPECT_EQ(mounts[1].fsType, "vfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].mountPoint, "/mnt/a\\b");
  EXPECT_EQ(mounts[2].source, "server:/export");
}

TEST(MountTable, FieldsAreSeparatedBySingleBlanks) {
  // The kernel writes a mount without a source as an empty field, and escapes
  // only blanks, tabs, line feeds and backslashes in names.
  const auto mounts = ParseMountInfo(
      "93 28 0:51 / /mnt/scratch rw - tmpfs  rw,size=1024k\n"
      "94 28 0:52 / /mnt/a\rb\vc rw shared:7 - ext4 /dev/sde1 rw\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].fsType, "tmpfs");
  // The double blank stands for an empty source field.
  EXPECT_EQ(mounts[0].source, "") << "not the super options";
  // \r and \v are not escapes, so they stay in the name as they are.
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/a\rb\vc");
  EXPECT_EQ(mounts[1].source, "/dev/sde1");
}

TEST(MountTable, DefaultDrivesKeepWhatAUserCaresAbout) {
  const std::vector<MountEntry> mounts = {
      {"254:0", "/", "ext4", "/dev/vda"},
      {"0:21", "/proc", "proc", "proc"},
      {"0:22", "/sys", "sysfs", "sysfs"},
      {"0:24", "/dev/shm", "tmpfs", "tmpfs"},
      {"0:25", "/run/user/1000", "tmpfs", "tmpfs"},
      {"8:2", "/boot", "ext4", "/dev/sda2"},
      {"0:26", "/tmp", "tmpfs", "tmpfs"},
      {"0:27", "/mnt/server", "nfs4", "server:/export"},
      {"11:0", "/mnt/cd", "iso9660", "/dev/sr0"},
      {"8:17", "/media/me/STICK", "vfat", "/dev/sdb1"},
      {"8:33", "/run/media/me/DISK", "ext4", "/dev/sdc1"},
      {"0:40", "/mnt/home-share", "cifs", "//nas/home"},
      {"0:41", "/mnt/home-share", "ext4", "/dev/sdd1"},  // mounted over the share: hides it
  };
  // Letters go from C, in mount order, to the root, /tmp as a RAM disk, the NFS share as remote,
  // the CD, and the two media mounts as removable. /proc, /sys, the tmpfs mounts under /dev and
  // /run, /boot, and both mounts at /mnt/home-share get no letter.
  EXPECT_EQ(Describe(DefaultDrives(mounts, {})),
            "C=/:3;D=/tmp:6;E=/mnt/server:4;F=/mnt/cd:5;G=/media/me/STICK:2;H=/run/media/me/DISK:2;");
}

TEST(MountTable, LettersStayWithTheirMountsWhileOthersComeAndGo) {
  const MountEntry root{"254:0", "/", "ext4", "/dev/vda"}, a{"8:17", "/media/a", "vfat", "/dev/sdb1"},
      b{"8:33", "/media/b", "vfat", "/dev/sdc1"}, c{"8:49", "/media/c", "vfat", "/dev/sdd1"};
  const auto first = DefaultDrives({root, a, b}, {});
  EXPECT_EQ(Describe(first), "C=/:3;D=/media/a:2;E=/media/b:2;");
  // With the previous table given, b keeps E after a goes, instead of moving up to D.
  const auto second = DefaultDrives({root, b}, first);
  EXPECT_EQ(Describe(second), "C=/:3;E=/media/b:2;");
  // The freed D goes to the new mount c.
  EXPECT_EQ(Describe(DefaultDrives({root, c, b}, second)), "C=/:3;D=/media/c:2;E=/media/b:2;");
}

using Volumes = TempDrivesTest;

TEST_F(Volumes, LabelAndSerialOfADriveAndFailureWhenItsFolderIsGone) {
  const std::string d = AddDrive('D', DRIVE_REMOVABLE);
  // SetDrive overrides the label and serial reported for D.
  SetDrive({'D', d, DRIVE_REMOVABLE, "DATA", 0x1234ABCD});
  // 24 bytes, including room for the terminating zero.
  char label[24] = "x";
  DWORD serial = 0, longest = 0, flags = 0;
  char fsName[16];
  ASSERT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, &serial, &longest, &flags, fsName, sizeof fsName));
  EXPECT_STREQ(label, "DATA");
  EXPECT_EQ(serial, 0x1234ABCDu);
  // The longest file name reported is 255.
  EXPECT_EQ(longest, 255u);

  // A volume exchanged in the drive, with a label that does not fit: cut at a character.
  SetDrive({'D', d, DRIVE_REMOVABLE, "ÄÄÄÄÄÄÄÄÄÄÄÄ", 7});  // 24 bytes
  // Outputs that are not wanted may be null.
  ASSERT_TRUE(GetVolumeInformationA("D:", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
  // The 24-byte buffer leaves 23 bytes for the label, so at two bytes per Ä the cut falls after 11
  // characters.
  EXPECT_STREQ(label, "ÄÄÄÄÄÄÄÄÄÄÄ") << "22 bytes: the 12th character would split";
  EXPECT_EQ(serial, 7u);

  // Without replacements the file system speaks: the serial is stable for one volume.
  const std::string e = AddDrive('E');
  DWORD s1 = 0, s2 = 1;
  // A null label buffer of size 0 is accepted.
  ASSERT_TRUE(GetVolumeInformationA("E:\\", nullptr, 0, &s1, nullptr, nullptr, nullptr, 0));
  ASSERT_TRUE(GetVolumeInformationA("E:\\", nullptr, 0, &s2, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(s1, s2);

  ASSERT_TRUE(QDir(QString::fromStdString(e)).removeRecursively());
  // Once the folder is gone the call fails; F was never added at all.
  EXPECT_FALSE(GetVolumeInformationA("E:\\", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(GetVolumeInformationA("F:\\", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_FIXED) << "the letter stays while its folder is gone";
}

TEST_F(Volumes, AddingAndRemovingDrivesChangesTheMask) {
  AddDrive('C');
  AddDrive('Z', DRIVE_RAMDISK);
  // Z is bit 25.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  EXPECT_EQ(GetDriveTypeA("z:\\"), DRIVE_RAMDISK);
  EXPECT_TRUE(RemoveDrive('z'));
  // Removal ignores case, and a second removal reports false.
  EXPECT_FALSE(RemoveDrive('Z'));
  EXPECT_EQ(GetLogicalDrives(), 1u << 2);
  EXPECT_EQ(GetDriveTypeA("Z:\\"), DRIVE_NO_ROOT_DIR);
}

TEST(ErrorMode, IsAcceptedAndGivesThePreviousMode) {
  // SetErrorMode returns the mode it replaces, so setting the old mode back returns the one set
  // first.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS);
}
