#pragma once
// The drive table: drive letters mapped to native folders, each with a drive
// type, and the kernel calls that ask about drives and volumes.
//
// By default C: is "/" and mounted removable media, network mounts, optical
// media and tmpfs outside the system areas get the next letters (sticky while
// mounted). The environment variable KAVO_DRIVES, read when the table is first
// needed, replaces that (its form: README.md, "Drives on Linux"); tests
// install their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;

struct Drive {
  char letter = 'C';  // 'A' to 'Z'
  std::string root;   // absolute native folder
  UINT type = DRIVE_FIXED;
  // Replace what the file system says, for drives whose volume a test plays.
  std::optional<std::string> label;
  std::optional<DWORD> serial;
};

// The table in letter order.
std::vector<Drive> Drives();
std::optional<Drive> FindDrive(char letter);

// Replacing the table (tests). An installed table no longer follows the mount
// table. Invalid letters or relative roots throw std::invalid_argument.
// Nothing is announced: AnnounceDeviceChange (platform/DeviceChanges.h) does that.
void SetDrives(std::vector<Drive> drives);
// Adds a drive or replaces the one with the same letter.
void SetDrive(const Drive& drive);
bool RemoveDrive(char letter);
// Forgets any installed table: the next use reads KAVO_DRIVES or the mount table again.
void UseDefaultDrives();

// "C=/home/me;D=/media/usb:removable": letter, "=", absolute folder, optionally
// ":" and a type (unknown, removable, fixed, remote, cdrom, ramdisk; fixed when
// omitted). Entries that cannot be used are left out, each with a message in errors.
std::vector<Drive> ParseDriveList(std::string_view text, std::vector<std::string>& errors);

// Bit n set for drive letter 'A' + n.
DWORD GetLogicalDrives();
// The type of the drive of "X:\" (or "X:"); DRIVE_NO_ROOT_DIR for a letter
// without a drive and for anything that is not a drive root.
UINT GetDriveTypeA(const char* rootPathName);
// Label, serial (from the file system id), longest name, flags and file system
// name of the volume in a drive ("X:\"); fails when the drive's folder cannot be
// read. Every out-parameter may be null. A label longer than its buffer is cut
// at a character boundary.
BOOL GetVolumeInformationA(const char* rootPathName, char* volumeNameBuffer, DWORD volumeNameSize,
                           DWORD* volumeSerialNumber, DWORD* maximumComponentLength,
                           DWORD* fileSystemFlags, char* fileSystemNameBuffer, DWORD fileSystemNameSize);
// Accepted for the callers' sake: no dialog ever comes from a drive here.
// Returns the previous mode.
UINT SetErrorMode(UINT mode);

}  // namespace platform
