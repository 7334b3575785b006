/*
 * Keeps one process-wide drive table behind a mutex. It is filled on first use from the
 * KAVO_DRIVES list, or else from the mount table. SetDrives, SetDrive or RemoveDrive replace it,
 * and after that the mount table no longer changes it. Every query goes through Refresh under the
 * lock. The Windows-style calls map a root such as "C:\" to a table entry and answer from stat,
 * statvfs, udev's disk links and the mount table.
 */
#include "platform/Drives.h"

#include <QDir>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/AnsiText.h"
#include "platform/MountTable.h"
#include "platform/StringBuffer.h"
#include "platform/Text.h"

namespace platform {
namespace {

enum class Source { Unread, Environment, MountTable, Installed };

struct Table {
  std::mutex lock;
  Source source = Source::Unread;
  std::vector<Drive> drives;
  int mountsFd = -1;  // polled to learn that the mount table changed
};

Table& TheTable() {
  static Table table;
  return table;
}

bool MountTableChanged(int fd) {
  pollfd p{fd, POLLPRI, 0};
  // Zero timeout, so the check never blocks; a negative fd short-circuits before poll is called.
  return fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
}

// Brings the table up to date; the caller holds its lock.
void Refresh(Table& t) {
  // The environment is read only on the way out of Unread; an empty or unusable list falls through
  // to the mount table.
  if (t.source == Source::Unread) {
    const char* list = std::getenv("KAVO_DRIVES");
    if (list && *list) {
      std::vector<std::string> errors;
      t.drives = ParseDriveList(list, errors);
      for (const std::string& e : errors) std::fprintf(stderr, "KAVO_DRIVES: %s\n", e.c_str());
      if (!t.drives.empty()) {
        t.source = Source::Environment;
        return;
      }
      std::fprintf(stderr, "KAVO_DRIVES: no usable drive; the mount table gives the drives\n");
    }
    // Opened before reading, so that a change during the read is seen next time.
    if (t.mountsFd < 0) t.mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    t.drives = DefaultDrives(ReadMountTable(), {});
    t.source = Source::MountTable;
  } else if (t.source == Source::MountTable && MountTableChanged(t.mountsFd)) {
    t.drives = DefaultDrives(ReadMountTable(), t.drives);
  }
}

// Normalises a drive given by a caller: the letter is upper-cased and checked to be A to Z, and
// the root must be absolute and is cleaned, so "/mnt//usb/" becomes "/mnt/usb". A bad drive throws
// invalid_argument.
Drive Checked(Drive d) {
  d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d.letter)));
  if (d.letter < 'A' || d.letter > 'Z') throw std::invalid_argument("drive letter must be A to Z");
  if (d.root.empty() || d.root[0] != '/') throw std::invalid_argument("drive root must be an absolute folder");
  d.root = QDir::cleanPath(QString::fromStdString(d.root)).toStdString();
  return d;
}

void SortByLetter(std::vector<Drive>& drives) {
  std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

std::optional<UINT> TypeNamed(std::string_view name) {
  static const std::pair<const char*, UINT> names[] = {{"unknown", DRIVE_UNKNOWN}, {"removable", DRIVE_REMOVABLE},
                                                       {"fixed", DRIVE_FIXED},     {"remote", DRIVE_REMOTE},
                                                       {"cdrom", DRIVE_CDROM},     {"ramdisk", DRIVE_RAMDISK}};
  // Matched without regard to case, so "CDROM" and "cdrom" give the same type.
  for (const auto& [n, type] : names)
    if (SameText(name, n)) return type;
  return std::nullopt;
}

std::string Trimmed(std::string_view s) { return QString::fromUtf8(s.data(), s.size()).trimmed().toStdString(); }

// "X:\", "X:/" or "X:" gives the drive letter X.
std::optional<Drive> DriveOfRoot(const char* root) {
  // Only a bare root is accepted: "C:\Windows" or "C" gives nullopt, and a lower-case letter finds
  // its upper-case drive.
  if (!root || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return std::nullopt;
  if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0')) return std::nullopt;
  return FindDrive(root[0]);
}

// The name of the link in folder (udev's /dev/disk/by-*) that leads to the
// block device dev, with udev's \xNN escapes decoded.
std::optional<std::string> DiskLinkName(const char* folder, dev_t dev) {
  DIR* dir = ::opendir(folder);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(dir)) {
    struct stat st;
    // fstatat with flags 0 follows the link, so the stat is of the device it names; the first link
    // to a block device with this device number wins.
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
      found = DecodeEscapes(e->d_name, "\\x", 2, 16);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Example: 0x0000000100000002 folds to 0x00000003, the high half XORed into the low half.
DWORD Fold(unsigned long long value) { return static_cast<DWORD>(value ^ (value >> 32)); }

// The volume serial: the file system's UUID where udev knows it (a FAT volume's
// UUID is its serial), else the kernel's file system id, else the device number.
DWORD VolumeSerial(dev_t dev, const struct statvfs& vfs) {
  if (auto uuid = DiskLinkName("/dev/disk/by-uuid", dev)) {
    std::string hex;
    // Only hex digits are kept, dropping the dashes. Each run of eight is read in base 16 and all
    // runs are XORed, so "1234-ABCD" gives 0x1234ABCD and a 32-digit UUID folds four values into
    // one.
    for (char c : *uuid)
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    DWORD serial = 0;
    for (std::size_t i = 0; i < hex.size(); i += 8) {
      std::size_t end = 0;
      serial ^= static_cast<DWORD>(*ReadDigits(hex.substr(i, 8), end, 16));
    }
    if (!hex.empty()) return serial;
  }
  if (vfs.f_fsid != 0) return Fold(vfs.f_fsid);
  return Fold(dev);
}

std::string FileSystemName(dev_t dev) {
  // The device is compared as "major:minor", for example "8:1"; no matching entry gives an empty
  // name.
  const std::string device = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  for (const MountEntry& m : ReadMountTable())
    if (m.device == device) return m.fsType;
  return {};
}

// Cuts UTF-8 text to at most n bytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::atomic<UINT> errorMode{0};

}  // namespace

std::vector<Drive> Drives() {
  Table& t = TheTable();
  std::lock_guard lock(t.lock);
  Refresh(t);
  return t.drives;
}

std::optional<Drive> FindDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Drive& d : Drives())
    if (d.letter == letter) return d;
  return std::nullopt;
}

void SetDrives(std::vector<Drive> drives) {
  // Every drive is checked, and a duplicate letter throws, before the lock is taken, so a bad list
  // leaves the table as it was.
  for (Drive& d : drives) d = Checked(d);
  SortByLetter(drives);
  if (std::adjacent_find(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
        return a.letter == b.letter;
      }) != drives.end())
    throw std::invalid_argument("a drive letter is given twice");
  Table& t = TheTable();
  std::lock_guard lock(t.lock);
  t.drives = std::move(drives);
  t.source = Source::Installed;
}

void SetDrive(const Drive& drive) {
  const Drive d = Checked(drive);
  Table& t = TheTable();
  std::lock_guard lock(t.lock);
  // Refresh comes first, so the added drive joins the current table rather than one still unread;
  // a drive with the same letter is replaced.
  Refresh(t);
  std::erase_if(t.drives, [&](const Drive& old) { return old.letter == d.letter; });
  t.drives.push_back(d);
  SortByLetter(t.drives);
  t.source = Source::Installed;
}

bool RemoveDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  Table& t = TheTable();
  std::lock_guard lock(t.lock);
  Refresh(t);
  // The table counts as installed even when no drive had that letter; the result tells whether one
  // did.
  t.source = Source::Installed;
  return std::erase_if(t.drives, [&](const Drive& d) { return d.letter == letter; }) > 0;
}

void UseDefaultDrives() {
  Table& t = TheTable();
  std::lock_guard lock(t.lock);
  // Back to Unread: the next query reads KAVO_DRIVES and the mount table again, and the open
  // mountinfo descriptor is kept for reuse.
  t.source = Source::Unread;
  t.drives.clear();
}

std::vector<Drive> ParseDriveList(std::string_view text, std::vector<std::string>& errors) {
  std::vector<Drive> drives;
  std::size_t start = 0;
  // Using <= lets the text after the last ';' form an entry; empty entries, from an empty text or
  // ";;", are skipped.
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(';', start), text.size());
    const std::string entry = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    auto refuse = [&](const std::string& why) { errors.push_back("entry \"" + entry + "\": " + why); };
    // Example: "C=/home:fixed" gives letter C, root "/home" and type DRIVE_FIXED, while
    // "D=/mnt/a:b/c" keeps its colon because a '/' follows it.
    if (entry.size() < 2 || !std::isalpha(static_cast<unsigned char>(entry[0])) || entry[1] != '=') {
      refuse("expected a drive letter, \"=\" and a folder");
      continue;
    }
    Drive d;
    d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
    d.root = entry.substr(2);
    // A type follows the last ":" unless what follows it is still part of a folder.
    const std::size_t colon = d.root.rfind(':');
    if (colon != std::string::npos && d.root.find('/', colon) == std::string::npos) {
      const auto type = TypeNamed(d.root.substr(colon + 1));
      if (!type) {
        refuse("unknown drive type \"" + d.root.substr(colon + 1) +
               "\" (unknown, removable, fixed, remote, cdrom or ramdisk)");
        continue;
      }
      d.type = *type;
      d.root.erase(colon);
    }
    // An entry with a bad prefix, an unknown type, an empty or relative folder or a duplicate
    // letter is reported in errors and skipped.
    if (d.root.empty() || d.root[0] != '/') {
      refuse("the folder must be an absolute path");
      continue;
    }
    if (std::any_of(drives.begin(), drives.end(), [&](const Drive& o) { return o.letter == d.letter; })) {
      refuse(std::string("drive ") + d.letter + ": is given twice");
      continue;
    }
    drives.push_back(Checked(d));
  }
  SortByLetter(drives);
  return drives;
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  // Bit 0 is A: drives C and E give 1<<2 | 1<<4 = 0x14.
  for (const Drive& d : Drives()) mask |= 1u << (d.letter - 'A');
  return mask;
}

UINT GetDriveTypeA(const char* rootPathName) {
  const auto drive = DriveOfRoot(rootPathName);
  // A root not in the table, or not in the bare "X:" form, gives DRIVE_NO_ROOT_DIR.
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

BOOL GetVolumeInformationA(const char* rootPathName, char* volumeNameBuffer, DWORD volumeNameSize,
                           DWORD* volumeSerialNumber, DWORD* maximumComponentLength, DWORD* fileSystemFlags,
                           char* fileSystemNameBuffer, DWORD fileSystemNameSize) {
  const auto drive = DriveOfRoot(rootPathName);
  if (!drive) return false;
  // Fails unless the root is an existing folder that can be opened and both stat and statvfs
  // succeed.
  DIR* dir = ::opendir(drive->root.c_str());
  if (!dir) return false;
  ::closedir(dir);
  struct stat st;
  struct statvfs vfs;
  if (::stat(drive->root.c_str(), &st) != 0 || ::statvfs(drive->root.c_str(), &vfs) != 0) return false;

  if (volumeNameBuffer && volumeNameSize > 0) {
    // A label set on the drive wins over the one udev links by label; it is cut to one byte less
    // than the buffer.
    const std::string label = drive->label ? *drive->label : DiskLinkName("/dev/disk/by-label", st.st_dev).value_or("");
    CopyToBuffer(CutUtf8(label, volumeNameSize - 1), volumeNameBuffer, volumeNameSize);
  }
  if (volumeSerialNumber) *volumeSerialNumber = drive->serial ? *drive->serial : VolumeSerial(st.st_dev, vfs);
  if (maximumComponentLength) *maximumComponentLength = static_cast<DWORD>(vfs.f_namemax);
  if (fileSystemFlags) *fileSystemFlags = 0x1 | 0x2;  // case-sensitive search, case-preserved names
  if (fileSystemNameBuffer && fileSystemNameSize > 0)
    CopyToBuffer(CutUtf8(FileSystemName(st.st_dev), fileSystemNameSize - 1), fileSystemNameBuffer,
                 fileSystemNameSize);
  return true;
}

// Swaps the mode in atomically and returns the one it replaces.
UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }

}  // namespace platform
