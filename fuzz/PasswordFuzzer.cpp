// The stored password's road back: Base64Decode of any text, then StrDecrypt.
// What must hold: only well-formed Base64 gives bytes, and then exactly as many
// as it encodes; encoding gives the text back but for the unused low bits of
// its last group; the cipher keeps lengths and StrEncrypt undoes StrDecrypt
// (and the other way round) for any bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "session/Base64.h"
#include "session/PasswordCipher.h"

namespace {

constexpr std::string_view kTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The number of "=" that fill well-formed Base64 (whole groups of four table
// characters, "=" only as the last one or two); nothing for other text.
std::optional<std::size_t> FillOf(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t fill = 0;
  while (fill < 2 && text.size() > fill && text[text.size() - 1 - fill] == '=') ++fill;
  if (text.substr(0, text.size() - fill).find_first_not_of(kTable) != std::string_view::npos) return std::nullopt;
  return fill;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string bytes = Base64Decode(text);
  if (const auto fill = FillOf(text); !fill) {
    FUZZ_CHECK(bytes.empty(), "bytes from text that is no Base64");
  } else {
    FUZZ_CHECK(bytes.size() == text.size() / 4 * 3 - *fill, "a Base64 text decoded to the wrong length");
    const std::string again = Base64Encode(bytes);
    FUZZ_CHECK(again.size() == text.size(), "a re-encoding of another length");
    // The last character before the fill may differ in the bits no byte uses.
    const std::size_t last = text.size() - *fill - 1;
    FUZZ_CHECK(text.empty() || (again.substr(0, last) == text.substr(0, last) &&
                                kTable.find(again[last]) >> (2 * *fill) == kTable.find(text[last]) >> (2 * *fill)),
               "a re-encoding that differs in bits that carry bytes");
  }
  const std::string plain = StrDecrypt(bytes);
  FUZZ_CHECK(plain.size() == bytes.size(), "the cipher changed a length");
  FUZZ_CHECK(StrEncrypt(plain) == bytes, "StrEncrypt does not undo StrDecrypt");

  // And the whole input as bytes, the other way round.
  const std::string ciphered = StrEncrypt(text);
  FUZZ_CHECK(ciphered.size() == text.size() && StrDecrypt(ciphered) == text, "StrDecrypt does not undo StrEncrypt");
  FUZZ_CHECK(Base64Decode(Base64Encode(ciphered)) == ciphered, "Base64 does not give back what it encoded");
  return 0;
}
