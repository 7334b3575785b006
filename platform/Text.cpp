/*
 * Implements the text helpers: trimming, reading digits with saturation, decoding escapes with
 * that digit reader, and printf-style formatting. The formatter measures the output first, then
 * writes it.
 */
#include "platform/Text.h"

#include <cstdio>
#include <limits>

namespace platform {

std::string Trim(const std::string& s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0, last = s.size();
  while (first < last && blank(s[first])) ++first;
  while (last > first && blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::optional<std::int64_t> ReadDigits(std::string_view text, std::size_t& pos, int base) {
  const auto digit = [base](char c) {
    // The "c - '0' < base" test rejects 8 and 9 in base 8.
    if (c >= '0' && c <= '9' && c - '0' < base) return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::size_t start = pos;
  std::int64_t value = 0;
  for (int d; pos < text.size() && (d = digit(text[pos])) >= 0; ++pos)
    value = value > (kMax - d) / base ? kMax : value * base + d;
  if (pos == start) return std::nullopt;
  return value;
}

std::string DecodeEscapes(std::string_view text, std::string_view prefix, std::size_t digits, int base) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = 0;
    // The digit reader sees at most `digits` characters. With prefix "%", 2 digits and base 16,
    // "%4g" reads one digit, so end is 1, not 2, and the "%" is kept as it is.
    const auto code = text.substr(i).starts_with(prefix)
                          ? ReadDigits(text.substr(i + prefix.size(), digits), end, base)
                          : std::nullopt;
    if (code && end == digits) {
      out += static_cast<char>(*code);
      // The "- 1" makes up for the loop's own ++i.
      i += prefix.size() + digits - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = FormatV(format, args);
  va_end(args);
  return result;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first call only measures the output, on a copy, because it uses up the va_list. The
  // original list is left for the second call.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  // The size + 1 lets vsnprintf write its terminating zero into the string's own terminator slot.
  std::vsnprintf(result.data(), result.size() + 1, format, args);
  return result;
}

}  // namespace platform
