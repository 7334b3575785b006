/*
 * Reads the kernel's mount table, splits each line at blanks and decodes its escaped names into
 * MountEntry records, then turns those records into the default drive table. DefaultDriveType
 * picks a type for each mount, with IsRemovableDevice asking sysfs about the device behind it.
 * DefaultDrives keeps one entry per mount point, the latest one, and always places "/" at C:. Each
 * mount point keeps the letter it had in the previous table when that letter is free, and the rest
 * take free letters from D upward.
 */
#include "platform/MountTable.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace platform {
namespace {

// True only when path lies strictly inside folder: "/media/usb" is below "/media", but "/media"
// itself and "/mediax" are not.
bool IsBelow(const std::string& path, std::string_view folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The kernel puts one blank between fields and escapes the blanks of names, so
// a field may hold other white space (a CR in a folder's name) or be empty (a
// mount without a source).
std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  // Every blank ends a field, so two blanks in a row give an empty field, and a line without
  // blanks, even an empty one, gives a single field.
  for (std::size_t start = 0;;) {
    const std::size_t blank = line.find(' ', start);
    fields.push_back(line.substr(start, blank == line.npos ? line.npos : blank - start));
    if (blank == line.npos) return fields;
    start = blank + 1;
  }
}

}  // namespace

// The escapes are a backslash and three digits in base 8, so "a\040b" decodes to "a b".
std::string DecodeOctalEscapes(std::string_view text) { return DecodeEscapes(text, "\\", 3, 8); }

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    // For a last line without a newline, find returns npos, and min clips the end to the text's
    // size.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const auto f = SplitAtBlanks(text.substr(0, end));
    // The line and its newline are removed before any check, so each continue below still moves on
    // to the next line.
    text.remove_prefix(std::min(end + 1, text.size()));
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (f.size() < 9) continue;
    // The search starts at the seventh field, so none of the six fixed fields can be taken for the
    // separator.
    const auto dash = std::find(f.begin() + 6, f.end(), "-");
    // The type and the source must follow the dash. The device, the mount point and the type must
    // not be empty, but the source may be.
    if (dash == f.end() || f.end() - dash < 3 || f[2].empty() || f[4].empty() || dash[1].empty()) continue;
    mounts.push_back({std::string(f[2]), DecodeOctalEscapes(f[4]), DecodeOctalEscapes(dash[1]),
                      DecodeOctalEscapes(dash[2])});
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable() {
  QFile file("/proc/self/mountinfo");
  // An unreadable table gives no mounts, and DefaultDrives then returns C: alone.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ParseMountInfo(file.readAll().toStdString());
}

std::optional<UINT> DefaultDriveType(const MountEntry& mount, bool removableDevice) {
  static const std::array<std::string_view, 16> remote = {
      "nfs",    "nfs4",      "cifs",       "smb3",         "smbfs",       "ncpfs",     "afs",        "ceph",
      "davfs", "glusterfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.s3fs", "fuse.ceph", "fuse.glusterfs"};
  const std::string& type = mount.fsType;
  const std::string& at = mount.mountPoint;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  if (std::find(remote.begin(), remote.end(), type) != remote.end()) return DRIVE_REMOTE;
  // Example: a tmpfs at "/run/user/1000" gets no letter, while one at "/tmp" becomes a RAM disk.
  if (type == "tmpfs") {
    for (std::string_view system : {"/dev", "/proc", "/run", "/sys"})
      if (at == system || IsBelow(at, system)) return std::nullopt;
    return DRIVE_RAMDISK;
  }
  // Only a source under /dev/ can be removable. "/dev/sdb1" mounted on "/mnt/x" counts only when
  // sysfs says so, but mounted under "/media/u" it always counts.
  const bool blockDevice = mount.source.rfind("/dev/", 0) == 0;
  if (blockDevice && (removableDevice || IsBelow(at, "/media") || IsBelow(at, "/run/media")))
    return DRIVE_REMOVABLE;
  return std::nullopt;
}

bool IsRemovableDevice(const std::string& source) {
  // No file's name holds a NUL byte, so such a source names no device either.
  if (source.rfind("/dev/", 0) != 0 || source.find('\0') != std::string::npos) return false;
  // The canonical path follows links to the device node, whose file name (for example "sdb1")
  // names its folder in sysfs. A source that does not exist gives an empty name and so false.
  const QString name = QFileInfo(QFileInfo(QString::fromStdString(source)).canonicalFilePath()).fileName();
  if (name.isEmpty()) return false;
  // A partition's own folder has no "removable"; its disk's folder, one up, has.
  const QString block = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
  if (block.isEmpty()) return false;
  // The device's own folder is tried first and its parent second; the first "removable" file that
  // opens decides.
  for (const QString& folder : {block, QFileInfo(block).path()}) {
    QFile flag(folder + "/removable");
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
  }
  return false;
}

std::vector<Drive> DefaultDrives(const std::vector<MountEntry>& mounts, const std::vector<Drive>& previous) {
  std::vector<Drive> drives{Drive{'C', "/", DRIVE_FIXED, {}, {}}};
  std::vector<std::pair<std::string, UINT>> lettered;  // later mounts over the same folder hide earlier ones
  for (const MountEntry& mount : mounts) {
    if (mount.mountPoint == "/") continue;
    // An earlier entry for the same folder is dropped even when the new mount gets no letter, so a
    // mount that hides a lettered one also removes its letter.
    std::erase_if(lettered, [&](const auto& m) { return m.first == mount.mountPoint; });
    if (auto type = DefaultDriveType(mount, IsRemovableDevice(mount.source)))
      lettered.emplace_back(mount.mountPoint, *type);
  }
  auto taken = [&](char letter) {
    return std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == letter; });
  };
  std::vector<std::pair<std::string, UINT>> fresh;
  for (const auto& [root, type] : lettered) {
    auto old = std::find_if(previous.begin(), previous.end(),
                            [&root = root](const Drive& d) { return d.root == root && d.letter != 'C'; });
    // When an earlier mount in this pass already holds the old letter, this mount is treated as
    // new.
    if (old != previous.end() && !taken(old->letter))
      drives.push_back(Drive{old->letter, root, type, {}, {}});
    else
      fresh.emplace_back(root, type);
  }
  // New mounts take letters in mount-table order. Example: if a kept mount holds E, the first two
  // new mounts get D and F.
  char next = 'D';
  for (const auto& [root, type] : fresh) {
    while (next <= 'Z' && taken(next)) ++next;
    // Once D to Z are all used, the remaining mounts get no letter.
    if (next > 'Z') break;
    drives.push_back(Drive{next, root, type, {}, {}});
  }
  // Kept and new drives were added in separate passes, so this sort restores letter order.
  std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  return drives;
}

}  // namespace platform
