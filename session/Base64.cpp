/*
 * Encodes three bytes into four table characters at a time. Decoding reverses it, refusing whole
 * input that breaks the format.
 */
#include "session/Base64.h"

#include <algorithm>
#include <cstdint>

namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Position of c in the table, or -1.
int TableIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(const std::string& Bytes) {
  std::string text;
  // Each started group of three bytes gives four characters, so 4 bytes reserve 8.
  text.reserve((Bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < Bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, Bytes.size() - i);
    // Up to three bytes are packed into 24 bits, with missing bytes as zero. The single byte 0x4D
    // gives 0x4D0000: the top six bits are 19 ("T") and the next six are 16 ("Q"), so the output
    // is "TQ==".
    const std::uint32_t group = std::uint32_t{Byte(Bytes[i])} << 16 |
                                (n > 1 ? std::uint32_t{Byte(Bytes[i + 1])} << 8 : 0) |
                                (n > 2 ? std::uint32_t{Byte(Bytes[i + 2])} : 0);
    text += kTable[group >> 18];
    text += kTable[group >> 12 & 63];
    text += n > 1 ? kTable[group >> 6 & 63] : '=';
    text += n > 2 ? kTable[group & 63] : '=';
  }
  return text;
}

std::string Base64Decode(const std::string& Text) {
  if (Text.size() % 4 != 0) return {};
  // The "==" test comes first, since such text also ends with "=". The fill applies only to the
  // last group. An "=" anywhere else fails the table lookup and empties the result.
  const std::size_t fill = Text.ends_with("==") ? 2 : Text.ends_with('=') ? 1 : 0;
  std::string bytes;
  bytes.reserve(Text.size() / 4 * 3);
  for (std::size_t i = 0; i < Text.size(); i += 4) {
    const bool last = i + 4 == Text.size();
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      // Fill positions count as zero bits. For "TQ==" the group is 0x4D0000, and only its first
      // byte is kept.
      const bool filled = last && j >= 4 - fill;
      const int value = filled ? 0 : TableIndex(Text[i + j]);
      if (value < 0) return {};
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    // Only the last group is cut short: 3 - fill bytes, so "TQ==" gives one byte. Empty text gives
    // empty bytes.
    const std::size_t n = last ? 3 - fill : 3;
    bytes += static_cast<char>(group >> 16);
    if (n > 1) bytes += static_cast<char>(group >> 8 & 255);
    if (n > 2) bytes += static_cast<char>(group & 255);
  }
  return bytes;
}
