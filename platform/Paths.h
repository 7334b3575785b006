#pragma once
// The system's paths ("X:\A\B\name": a drive letter, backslashes, names in any
// case) mapped onto the native folder tree through the drive table, and back.
//
// Each component is matched against the folder's real entries without regard
// to case (an exact match wins); a component that does not exist keeps the
// caller's spelling, so a new file gets the name the caller chose. A path that
// begins with "/" is native and used as it is, except that backslashes in it
// separate components too (callers append "\name" to folders). Relative paths,
// "\A" and "X:A" are taken from the current directory as on Windows; "." and
// ".." are resolved in the text. UNC paths ("\\server\share") are not supported.

#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// The native path, or nothing when the path's drive does not exist or the path
// is empty or a UNC path.
std::optional<std::string> NativePath(std::string_view path);

// The native folder that holds the path's last component, and that component as
// the caller spelled it (empty for a drive root or "/").
struct NativeLocation {
  std::string folder;
  std::string name;
  bool native = false;  // the path was native: its names are used as they are
};
std::optional<NativeLocation> NativeFolderAndName(std::string_view path);
// The native path of a location, its name matched as NativePath does.
std::string NativePath(const NativeLocation& location);

// The real name of an entry of folder that matches name: the exact one when it
// exists, else the first one in byte order that matches without regard to case.
std::optional<std::string> MatchEntryName(const std::string& folder, std::string_view name);

// folder + "/" + name, without doubling the slash after "/".
std::string JoinNative(const std::string& folder, const std::string& name);

// The Windows form of a native path through the drive whose root is its longest
// prefix ("X:\" for the root itself); the cleaned native path when no drive covers it.
std::string WindowsPath(std::string_view nativePath);

// The current directory in Windows form (no trailing backslash except at a
// root). Returns its length, or the buffer size it needs; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);
BOOL SetCurrentDirectoryA(const char* pathName);

}  // namespace platform
