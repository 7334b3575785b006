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

// What a line from the control connection is. A reply line begins with a
// three-digit code from 100 to 599; a hyphen right after it marks a
// continuation line. A line that does not begin with a digit is text to skip;
// one that begins with digits that are not such a code ("2a0", "99",
// "65536") breaks the protocol.
enum class ReplyLineKind { Text, Continuation, Final, Malformed };
// code receives the reply code of a Continuation or Final line.
ReplyLineKind ClassifyReplyLine(const std::string& line, int& code);
