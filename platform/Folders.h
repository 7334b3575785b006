#pragma once
// Folder searches and file attributes through the path layer (platform/Paths.h).
//
// Attributes: folder 0x10; hidden 0x02 for names beginning with "."; read-only
// 0x01 when the user may not write the entry or its mode lets nobody write it;
// archive 0x20 for regular files; normal 0x80 for anything else without
// another attribute (devices, pipes, sockets, dangling links).

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;  // the last write time: not every file system keeps a creation time
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};
};

// Starts a search of "folder\pattern": "*" and "?" match any run of characters
// and any one character, without regard to case; "*.*" matches every name and
// "name.*" also matches "name". A pattern without wildcards finds the entry with
// that name (exact spelling first), so cFileName gives its stored case.
// Entries come in case-insensitive name order; "." and ".." are not listed, nor
// are names holding a backslash (no path can address them). Returns
// INVALID_HANDLE_VALUE when the folder cannot be read or nothing matches.
// Handles are never reused.
HANDLE FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* findFileData);
// False when no entry is left.
BOOL FindNextFileA(HANDLE findFile, WIN32_FIND_DATAA* findFileData);
BOOL FindClose(HANDLE findFile);

// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributesA(const char* fileName);
// The path names an existing file (anything but a folder), or an existing folder.
bool FileExists(const std::string& path);
// The size of an existing file (anything but a folder; 0 for one that is not a
// regular file), or nothing when the path names none.
std::optional<std::int64_t> FileSize(const std::string& path);
bool DirectoryExists(const std::string& path);

// Removes a file (never a folder); false when there is none or it cannot be removed.
BOOL DeleteFileA(const char* fileName);

// Renames a file. With MOVEFILE_REPLACE_EXISTING an existing file of the new
// name (never a folder) is replaced in one step, so that a reader sees the old
// file or the new one and nothing in between; both names must lie on one file
// system. False when it cannot be done.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x01;
BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags);

// Gives a file what another has beside its contents: its access rights, and
// its owner and group where the user may give them (a new copy that is to
// replace the other). False when the rights could not be given or either
// file is no regular file (a link included).
BOOL CopyFileSecurity(const char* fromFileName, const char* toFileName);

// A folder that exists and shows the plain folder icon: the program's folder,
// in Windows form where a drive covers it.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// A FILETIME as a date and time (UTC).
QDateTime FileTimeToDateTime(const FILETIME& time);

}  // namespace platform
