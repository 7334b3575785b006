/*
 * Converts Windows-form paths to native paths through the drive table, and native paths back.
 * NativeFolderAndName makes a path absolute against the current directory and picks the drive by
 * its letter. It resolves "." and ".." in the text, then matches each folder component against the
 * real entries of the folder built so far. NativePath matches the last name the same way.
 * WindowsPath goes the other way, through the drive with the longest covering root, and the
 * current-directory calls are built on these two.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/Drives.h"
#include "platform/StringBuffer.h"

namespace platform {
namespace {

std::optional<std::string> NativeCurrentDirectory() {
  std::string buffer(4096, '\0');
  // getcwd fails with ERANGE when the buffer is too small, so the size doubles from 4096 until it
  // fits. Any other error, such as a deleted directory, gives nothing.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  // c_str stops at the terminator, which drops the unused padding of the buffer.
  return std::string(buffer.c_str());
}

std::optional<NativeLocation> SplitNative(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (path == "/") return NativeLocation{"/", "", true};
  // When the only slash is the first character, the entry sits directly under the root: "/x" gives
  // "/" and "x".
  return NativeLocation{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), true};
}

// The existing entry's name when it is spelled exactly so, else the best match.
std::string ResolveName(const std::string& folder, const std::string& name) {
  struct stat st;
  if (::lstat(JoinNative(folder, name).c_str(), &st) == 0) return name;
  return MatchEntryName(folder, name).value_or(name);
}

}  // namespace

std::string JoinNative(const std::string& folder, const std::string& name) {
  // An empty folder yields the name alone, and "/" joined with "x" yields "/x".
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::optional<NativeLocation> NativeFolderAndName(std::string_view text) {
  std::string path(text);
  if (path.empty()) return std::nullopt;
  if (path[0] == '/') return SplitNative(path);
  std::replace(path.begin(), path.end(), '/', '\\');
  // After the conversion, "//server" is caught here as a UNC path too.
  if (path.rfind("\\\\", 0) == 0) return std::nullopt;

  // Make it absolute: "X:\...", or native when the current directory has no drive.
  const bool hasDrive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  // Only "X:\..." is already absolute; "X:", "X:a", "\a" and "a" need the current directory.
  if (!hasDrive || path.size() == 2 || path[2] != '\\') {
    const auto cwdNative = NativeCurrentDirectory();
    if (!cwdNative) return std::nullopt;
    const std::string cwd = WindowsPath(*cwdNative);
    // When no drive covers the current directory, WindowsPath returns it in native form, starting
    // with '/'.
    const bool cwdHasDrive = cwd[0] != '/';
    if (hasDrive) {
      const bool onCurrentDrive = cwdHasDrive && std::toupper(static_cast<unsigned char>(cwd[0])) ==
                                                     std::toupper(static_cast<unsigned char>(path[0]));
      // Example: with the current directory "D:\work", "d:a" becomes "D:\work\a". On another
      // drive, "E:a" becomes "E:\\a", taken from that drive's root; the empty component is skipped
      // below.
      path = (onCurrentDrive ? cwd : path.substr(0, 2) + "\\") + "\\" + path.substr(2);
    } else if (!cwdHasDrive) {
      // Without a drive, the path stays native: "\a" becomes "/a" once SplitNative turns
      // backslashes into slashes.
      return SplitNative(path[0] == '\\' ? path : cwd + "\\" + path);
    } else {
      // "\a" takes the current drive: "D:" + "\a".
      path = path[0] == '\\' ? cwd.substr(0, 2) + path : cwd + "\\" + path;
    }
  }

  const auto drive = FindDrive(path[0]);
  // A letter that is not in the drive table gives nothing.
  if (!drive) return std::nullopt;
  std::vector<std::string> parts;
  // Components start after "X:\".
  std::size_t start = 3;
  // The `<=` lets the last component through when no backslash follows it. A trailing backslash
  // leaves an empty component, which is skipped.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root, so "C:\..\a" is "C:\a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  NativeLocation location{drive->root, "", false};
  // A drive root gives the root folder with an empty name.
  if (parts.empty()) return location;
  location.name = parts.back();
  parts.pop_back();
  // Each folder component is matched in the real folder built so far, so later lookups use the
  // spelling on disk. A component that does not exist keeps the caller's spelling.
  for (const std::string& part : parts) location.folder = JoinNative(location.folder, ResolveName(location.folder, part));
  return location;
}

std::string NativePath(const NativeLocation& location) {
  if (location.name.empty()) return location.folder;
  // The names of a native path are used unchanged, without any case matching.
  return JoinNative(location.folder, location.native ? location.name : ResolveName(location.folder, location.name));
}

std::optional<std::string> NativePath(std::string_view path) {
  const auto location = NativeFolderAndName(path);
  if (!location) return std::nullopt;
  return NativePath(*location);
}

std::optional<std::string> MatchEntryName(const std::string& folder, std::string_view name) {
  // The exact name is looked up directly, so that a path spelled as stored
  // costs no scan of large folders.
  struct stat st;
  // A name that contains '/' cannot be a single entry, so the direct lookup is skipped.
  if (!name.empty() && name.find('/') == std::string_view::npos &&
      ::lstat(JoinNative(folder, std::string(name)).c_str(), &st) == 0)
    return std::string(name);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  // An exact entry ends the scan. Otherwise, of the entries SameText accepts, the smallest in byte
  // order is kept.
  while (dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry == name) {
      best = entry;
      break;
    }
    if (SameText(entry, name) && (!best || entry < *best)) best = entry;
  }
  ::closedir(dir);
  return best;
}

std::string WindowsPath(std::string_view nativePath) {
  // cleanPath removes ".", ".." and doubled slashes before the roots are compared.
  const std::string path =
      QDir::cleanPath(QString::fromUtf8(nativePath.data(), nativePath.size())).toStdString();
  std::optional<Drive> best;
  for (const Drive& d : Drives()) {
    // A root must match whole components: "/mnt/a" covers "/mnt/a/b" but not "/mnt/ab". A root of
    // "/" covers every path.
    const bool covers = d.root == "/" || path == d.root || path.rfind(d.root + "/", 0) == 0;
    if (covers && (!best || d.root.size() > best->root.size())) best = d;
  }
  if (!best) return path;
  // Example: with E: at "/mnt/a", "/mnt/a/b/c" leaves "b/c" and gives "E:\b\c", while "/mnt/a"
  // itself leaves "" and gives "E:\".
  std::string rest = path.substr(std::min(path.size(), best->root == "/" ? 1 : best->root.size() + 1));
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return std::string(1, best->letter) + ":\\" + rest;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
  const auto cwd = NativeCurrentDirectory();
  return cwd ? CopyToBuffer(WindowsPath(*cwd), buffer, bufferLength) : 0;
}

BOOL SetCurrentDirectoryA(const char* pathName) {
  const auto native = NativePath(pathName ? pathName : "");
  // A null path is treated as empty, which NativePath rejects, so the call fails.
  return native && ::chdir(native->c_str()) == 0;
}

}  // namespace platform
