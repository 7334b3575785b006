#pragma once
// Standard Base64 with "=" fill and no line breaks.

#include <string>

std::string Base64Encode(const std::string& Bytes);
// The bytes of well-formed Base64 text (whole groups of four table characters,
// "=" only as the last one or two). Anything else, such as a hand-edited value,
// gives no bytes at all rather than a guess.
std::string Base64Decode(const std::string& Text);
