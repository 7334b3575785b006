#include "session/PasswordCipher.h"

#include <cstdint>

namespace {

// Both directions advance the key with the enciphered byte, which is what lets
// StrDecrypt retrace StrEncrypt's keys.
constexpr std::uint16_t kStartKey = 5926;

std::uint16_t NextKey(std::uint16_t key, unsigned char ciphered) {
  // Unsigned arithmetic wraps modulo 2^32, a multiple of 65536, so the cast is exact.
  return static_cast<std::uint16_t>((std::uint32_t{key} + ciphered) * 86600u + 14872u);
}

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

}  // namespace

std::string StrEncrypt(const std::string& Plain) {
  std::string result(Plain.size(), '\0');
  std::uint16_t key = kStartKey;
  for (std::size_t i = 0; i < Plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(Byte(Plain[i]) ^ (key >> 8));
    result[i] = static_cast<char>(c);
    key = NextKey(key, c);
  }
  return result;
}

std::string StrDecrypt(const std::string& Ciphered) {
  std::string result(Ciphered.size(), '\0');
  std::uint16_t key = kStartKey;
  for (std::size_t i = 0; i < Ciphered.size(); ++i) {
    const unsigned char c = Byte(Ciphered[i]);
    result[i] = static_cast<char>(c ^ (key >> 8));
    key = NextKey(key, c);
  }
  return result;
}
