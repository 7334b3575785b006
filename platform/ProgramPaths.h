#pragma once
// Where the running program lies, and where its profile file goes.

#include <string>

namespace platform {

// Native absolute path of the running program file.
std::string ProgramFilePath();
// The folder holding the program file, without a trailing slash.
std::string ProgramFolder();

// The profile file: the program's path with its extension replaced by "ini", or
// ".ini" appended when the file name has none. When the program's folder is not
// writable, the same file name in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config), which is created when missing.
std::string ProfileFilePath(const std::string& programPath = ProgramFilePath());

}  // namespace platform
