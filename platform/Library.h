#pragma once
// Run-time loaded libraries: "name.dll" is the shared library libname.so in the
// program's own folder.

#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Loads "name.dll" (or "name") as libname.so beside the program, the name in
// lower case as Windows ignores case; nullptr when it is missing or cannot be
// loaded. Only bare names are accepted, so nothing is loaded from elsewhere.
HMODULE LoadLibraryA(const std::string& fileName);

// The library's own export of exactly that name (a symbol that only one of its
// dependencies defines is not found); nullptr when missing.
FARPROC GetProcAddress(HMODULE module, const std::string& procName);

// Releases one load of the library; false for an invalid handle.
BOOL FreeLibrary(HMODULE module);

}  // namespace platform
