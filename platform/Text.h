#pragma once
// Text helpers of the runtime library that callers' algorithms use.

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Removes blanks and control characters (every byte up to 0x20) from both ends.
std::string Trim(const std::string& s);

// The number that the digits from pos on make (base 8, 10 or 16); pos ends after
// them. Saturates at the largest 64-bit value instead of overflowing; nothing
// when no digit is there. Signs, blanks and prefixes are the caller's.
std::optional<std::int64_t> ReadDigits(std::string_view text, std::size_t& pos, int base = 10);

// The text with each escape (prefix, then exactly `digits` digits in base)
// replaced by the byte it stands for; anything else is kept as it is.
std::string DecodeEscapes(std::string_view text, std::string_view prefix, std::size_t digits, int base);

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace platform
