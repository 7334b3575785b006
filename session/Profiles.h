#pragma once
// The cipher that keeps the profiles' passwords out of plain sight.

#include <string>

// The password cipher: a keyed stream cipher over 8-bit bytes. The output has the
// input's length and may hold any byte, zero included; StrDecrypt undoes StrEncrypt.
std::string StrEncrypt(const std::string& Plain);
std::string StrDecrypt(const std::string& Ciphered);

// Standard Base64 with "=" fill and no line breaks.
std::string Base64Encode(const std::string& Bytes);
// The bytes of well-formed Base64 text (whole groups of four table characters,
// "=" only as the last one or two). Anything else, such as a hand-edited value,
// gives no bytes at all rather than a guess.
std::string Base64Decode(const std::string& Text);
