#pragma once
// Paths, drive letters and volumes as the directory tree reads them.

#include <string>

#include "platform/WinTypes.h"

namespace controls {

// The serial of a volume that cannot be read.
constexpr platform::DWORD kNoVolume = 0xFFFFFFFF;

// Upper case by Unicode rules; the bytes stay as they are where they are not UTF-8.
std::string UpperCase(const std::string& text);
// "X:\" for a letter in either case.
std::string DriveRoot(char letter);
// 0 to 25 for a text that begins with a drive letter, else -1.
int LetterIndex(const std::string& path);
// The current directory in the system's form; empty when it cannot be read.
std::string CurrentDirectory();
// The serial of the volume in a drive, its label in label; kNoVolume when unreadable.
platform::DWORD VolumeSerial(char letter, std::string* label = nullptr);

}  // namespace controls
