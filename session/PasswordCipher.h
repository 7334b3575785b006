#pragma once
// The password cipher: a keyed stream cipher over 8-bit bytes. The output has the
// input's length and may hold any byte, zero included; StrDecrypt undoes StrEncrypt.

#include <string>

std::string StrEncrypt(const std::string& Plain);
std::string StrDecrypt(const std::string& Ciphered);
