#pragma once
// Text helpers of the runtime library that callers' algorithms use.

#include <cstdarg>
#include <string>

namespace platform {

// Removes blanks and control characters (every byte up to 0x20) from both ends.
std::string Trim(const std::string& s);

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace platform
