#pragma once
// Reading numbers and quoted names out of FTP reply lines.

#include <cstdint>
#include <string>

// Skips blanks, tabs, CR and LF, an optional sign, then reads decimal digits.
// Returns 0 when there are no digits; pos ends after the digits. Saturates
// instead of overflowing.
std::int64_t ParseInteger(const std::string& text, std::size_t& pos);

// Skips the same white space; reads a double-quoted text where two double
// quotes stand for one. Empty when no quote follows; pos ends after the
// closing quote, or at the end of the text.
std::string ParseQuotedString(const std::string& text, std::size_t& pos);
