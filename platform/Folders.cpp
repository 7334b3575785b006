/*
 * Answers Windows-style file queries and changes over native folders: searches with wildcards,
 * attributes, existence and size, deleting, moving, carrying owner and rights to another file, and
 * time conversion. FindFirstFileA lists the matching names once, keeps that list in a
 * mutex-guarded map under a new handle, and fills the first entry that still exists. FindNextFileA
 * continues down the same list, skipping entries that have gone since. FindClose drops the list.
 * Names match without regard to case and come back ordered by their case-folded form.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/StringBuffer.h"

namespace platform {
namespace {

// The names are a snapshot taken when the search starts; next is the index of the next name to
// fill.
struct Search {
  std::string folder;
  std::vector<std::string> names;
  std::size_t next = 0;
};

// searchLock guards both searches and nextSearch. Each successful FindFirstFileA takes the next
// number, starting at 1.
std::mutex searchLock;
std::map<HANDLE, Search> searches;
HANDLE nextSearch = 1;

// A dangling link is still an entry of its folder.
bool StatEntry(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// Read-only when no write bit is set or the effective user cannot write. NORMAL only when no other
// bit applies, as for a writable socket whose name does not start with a dot.
DWORD Attributes(const std::string& path, const std::string& name, const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!name.empty() && name[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
  if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    a |= FILE_ATTRIBUTE_READONLY;
  if (S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

FILETIME ToFileTime(const timespec& t) {
  // Worked example: tv_sec 0 gives 11644473600 * 10^7 = 116444736000000000 ticks of 100 ns, split
  // into low and high 32 bits.
  constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
  const auto ticks = static_cast<unsigned long long>((t.tv_sec + kSecondsFrom1601To1970) * 10000000LL +
                                                     t.tv_nsec / 100);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Fills data from the entry; false when it has gone meanwhile.
bool Fill(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* data) {
  const std::string path = JoinNative(folder, name);
  struct stat st;
  if (!StatEntry(path, st)) return false;
  *data = WIN32_FIND_DATAA{};
  data->dwFileAttributes = Attributes(path, name, st);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  // stat gives no creation time here, so the last write time stands in for it.
  data->ftCreationTime = data->ftLastWriteTime;
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  // Folders, links and devices report size 0.
  const auto size = S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0ULL;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  // The final byte stays zero from the reset above, so the name is always terminated.
  std::strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
  return true;
}

// Greedy wildcard match that backtracks to the last '*'. For "a*c" against "abc": 'a' matches, '*'
// is noted, 'b' fails against 'c', so the star swallows 'b' and 'c' then matches.
bool Glob(const QString& pattern, const QString& name) {
  qsizetype p = 0, n = 0, star = -1, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star >= 0) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// "*.*" matches every name, even one without a dot. "x.*" also matches plain "x" by dropping its
// ".*", e.g. "readme.*" finds "readme".
bool Matches(const QString& pattern, const QString& name) {
  if (pattern == "*.*") return true;
  return Glob(pattern, name) || (pattern.endsWith(".*") && Glob(pattern.chopped(2), name));
}

std::vector<std::string> MatchingNames(const std::string& folder, const std::string& pattern) {
  std::vector<std::pair<QString, std::string>> found;  // folded name for ordering, real name
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  // Pattern and names are both case-folded, so matching ignores case.
  const QString folded = QString::fromUtf8(pattern).toCaseFolded();
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // A name holding a backslash is skipped, since a backslash separates names in the system's
    // form of a path.
    if (name == "." || name == ".." || name.find('\\') != std::string::npos) continue;
    QString key = QString::fromUtf8(name).toCaseFolded();
    if (Matches(folded, key)) found.emplace_back(std::move(key), name);
  }
  ::closedir(dir);
  // Pairs sort by folded name first, so the order ignores case; the real name decides between
  // names that fold alike.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

}  // namespace

// A Windows name without wildcards takes the stored spelling that MatchEntryName finds, or stays
// as given. A native name is listed only if lstat finds it. The handle is registered only once an
// entry has been filled; otherwise nothing is stored.
HANDLE FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* findFileData) {
  const auto location = NativeFolderAndName(fileName ? fileName : "");
  if (!location || location->name.empty() || !findFileData) return INVALID_HANDLE_VALUE;
  Search search{location->folder, {}, 0};
  if (location->name.find_first_of("*?") != std::string::npos) {
    search.names = MatchingNames(search.folder, location->name);
  } else {
    // A native name is used as it is; a Windows one finds its stored spelling.
    struct stat st;
    if (!location->native)
      search.names.push_back(MatchEntryName(search.folder, location->name).value_or(location->name));
    else if (::lstat(NativePath(*location).c_str(), &st) == 0)
      search.names.push_back(location->name);
  }
  // Entries removed between listing and filling are passed over.
  while (search.next < search.names.size())
    if (Fill(search.folder, search.names[search.next++], findFileData)) {
      std::lock_guard lock(searchLock);
      const HANDLE handle = nextSearch++;
      searches.emplace(handle, std::move(search));
      return handle;
    }
  return INVALID_HANDLE_VALUE;
}

// At the end of the list this returns false but keeps the search until FindClose.
BOOL FindNextFileA(HANDLE findFile, WIN32_FIND_DATAA* findFileData) {
  std::lock_guard lock(searchLock);
  const auto it = searches.find(findFile);
  if (it == searches.end() || !findFileData) return false;
  Search& s = it->second;
  while (s.next < s.names.size())
    if (Fill(s.folder, s.names[s.next++], findFileData)) return true;
  return false;
}

BOOL FindClose(HANDLE findFile) {
  std::lock_guard lock(searchLock);
  return searches.erase(findFile) > 0;
}

DWORD GetFileAttributesA(const char* fileName) {
  const auto location = NativeFolderAndName(fileName ? fileName : "");
  if (!location) return INVALID_FILE_ATTRIBUTES;
  const std::string path = NativePath(*location);
  struct stat st;
  // A dangling link still gets attributes through StatEntry's lstat fallback.
  return StatEntry(path, st) ? Attributes(path, location->name, st) : INVALID_FILE_ATTRIBUTES;
}

// A dangling link is not a folder, so it counts as an existing file.
bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::int64_t> FileSize(const std::string& path) {
  const auto location = NativeFolderAndName(path);
  struct stat st;
  if (!location || !StatEntry(NativePath(*location), st) || S_ISDIR(st.st_mode)) return std::nullopt;
  // A folder gives no size; other entries that are not regular files give 0.
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL DeleteFileA(const char* fileName) {
  const auto location = NativeFolderAndName(fileName ? fileName : "");
  if (!location) return 0;
  const std::string path = NativePath(*location);
  struct stat st;
  // Files only, as its name says; a folder is never removed here.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  // lstat and unlink act on a link itself, never on its target.
  return ::unlink(path.c_str()) == 0;
}

BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags) {
  const auto from = NativeFolderAndName(existingFileName ? existingFileName : "");
  const auto to = NativeFolderAndName(newFileName ? newFileName : "");
  if (!from || !to || from->name.empty() || to->name.empty()) return 0;
  const std::string source = NativePath(*from), target = NativePath(*to);
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  // An existing target is replaced only with MOVEFILE_REPLACE_EXISTING and never when it is a
  // folder. rename then swaps it in one step.
  if (::lstat(target.c_str(), &st) == 0 && (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(st.st_mode))) return 0;
  return ::rename(source.c_str(), target.c_str()) == 0;
}

BOOL CopyFileSecurity(const char* fromFileName, const char* toFileName) {
  const auto from = NativeFolderAndName(fromFileName ? fromFileName : "");
  const auto to = NativeFolderAndName(toFileName ? toFileName : "");
  if (!from || !to || from->name.empty() || to->name.empty()) return 0;
  struct stat source;
  if (::lstat(NativePath(*from).c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return 0;
  // The target must already exist. O_NOFOLLOW makes a link fail, and O_NONBLOCK keeps a FIFO from
  // blocking the open.
  const int fd = ::open(NativePath(*to).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  // The owner where the user may give the file away (as root), else the
  // group where the user belongs to it; a group the file cannot have gets
  // none of the group's rights. The rights go last, since a change of owner
  // clears some. Set-user and set-group bits are not carried over to
  // contents they were never given for.
  mode_t mode = source.st_mode & 0777;
  // First the full owner and group; failing that, the group alone.
  if (::fchown(fd, source.st_uid, source.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), source.st_gid) != 0)
    mode &= ~static_cast<mode_t>(S_IRWXG);
  struct stat target;
  // The rights are set only if the opened target is a regular file.
  const bool given = ::fstat(fd, &target) == 0 && S_ISREG(target.st_mode) && ::fchmod(fd, mode) == 0;
  ::close(fd);
  return given;
}

UINT GetWindowsDirectoryA(char* buffer, UINT size) {
  // Without a QCoreApplication the application folder is unknown, so 0 is returned.
  if (!QCoreApplication::instance()) return 0;
  return CopyToBuffer(WindowsPath(QCoreApplication::applicationDirPath().toStdString()), buffer, size);
}

QDateTime FileTimeToDateTime(const FILETIME& time) {
  constexpr qint64 kMsFrom1601To1970 = 11644473600000LL;
  // Worked example: 116444736000000000 ticks / 10000 = 11644473600000 ms, minus the offset, gives
  // 0, which is 1970-01-01 UTC.
  const auto ticks = (static_cast<qint64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return QDateTime::fromMSecsSinceEpoch(ticks / 10000 - kMsFrom1601To1970, Qt::UTC);
}

}  // namespace platform
