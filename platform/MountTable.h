#pragma once
// The kernel's mount table and the default drive table built from it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"

namespace platform {

struct MountEntry {
  std::string device;      // "major:minor" of the mounted file system
  std::string mountPoint;  // native folder, escapes decoded
  std::string fsType;
  std::string source;      // device or remote name
};

// Decodes the \ooo escapes with which the mount table and the exports file
// write blanks, tabs, newlines and backslashes.
std::string DecodeOctalEscapes(std::string_view text);

// Lines of /proc/self/mountinfo; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<MountEntry> ReadMountTable();

// The drive type a mount gets a letter of its own with, or nothing for a mount
// that is reached through C: only (pseudo file systems, other fixed disks,
// tmpfs in the system areas).
std::optional<UINT> DefaultDriveType(const MountEntry& mount, bool removableDevice);
// Whether the block device behind a mount source says it is removable.
bool IsRemovableDevice(const std::string& source);

// C: for "/", then the mounts that get letters of their own. A mount point that
// had a letter in previous keeps it; new ones take the lowest free letter from D.
std::vector<Drive> DefaultDrives(const std::vector<MountEntry>& mounts, const std::vector<Drive>& previous);

}  // namespace platform
