#pragma once
// The Windows scalar types that the platform layer's interfaces keep, so that
// callers' algorithms read step for step.

#include <cstdint>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
// A window handle; 0 means none. Handles are never reused within a process,
// so a message for a destroyed window can always be told apart.
using HWND = std::uintptr_t;
// A kernel object handle (a search, a file); INVALID_HANDLE_VALUE means failure.
using HANDLE = std::uintptr_t;
constexpr HANDLE INVALID_HANDLE_VALUE = ~HANDLE(0);

// The longest path a fixed-size path buffer holds, terminating zero included.
constexpr DWORD MAX_PATH = 260;

// A loaded library and one of its exported functions (cast to its real type).
using HMODULE = void*;
using FARPROC = void (*)();

constexpr UINT WM_USER = 0x400;

}  // namespace platform
