#pragma once
// Reading numbers and quoted names out of FTP reply lines.

#include <cstdint>
#include <optional>
#include <string>

struct TFtpFeatures;

// Skips blanks, tabs, CR and LF, an optional sign, then reads decimal digits.
// Returns 0 when there are no digits; pos ends after the digits. Saturates
// instead of overflowing.
std::int64_t ParseInteger(const std::string& text, std::size_t& pos);

// Skips the same white space; reads a double-quoted text where two double
// quotes stand for one. Empty when no quote follows; pos ends after the
// closing quote, or at the end of the text.
std::string ParseQuotedString(const std::string& text, std::size_t& pos);

// The size in a 213 reply to SIZE: the number right after the code, blanks
// between. Nothing when no number stands there.
std::optional<std::int64_t> ParseSizeReply(const std::string& reply);

// The size a reply to RETR announces, as "(1234 bytes)" anywhere in the line
// (any letter case, blanks allowed before "bytes"). Nothing when it has none.
std::optional<std::int64_t> ParseAnnouncedSize(const std::string& reply);

// What a line from the control connection is. A reply line begins with a
// three-digit code from 100 to 599; a hyphen right after it marks a
// continuation line. A line that does not begin with a digit is text to skip;
// one that begins with digits that are not such a code ("2a0", "99",
// "65536") breaks the protocol.
enum class ReplyLineKind { Text, Continuation, Final, Malformed };
// code receives the reply code of a Continuation or Final line.
ReplyLineKind ClassifyReplyLine(const std::string& line, int& code);

// Where a 227 reply to PASV says to connect: its six numbers
// "h1,h2,h3,h4,p1,p2", found wherever they stand after the code, with or
// without brackets. Host is dotted ("h1.h2.h3.h4").
struct PassiveAddress {
  std::string Host;
  std::uint16_t Port = 0;
};
// Nothing when no run of exactly six numbers from 0 to 255 is there, or the port is 0.
std::optional<PassiveAddress> ParsePassiveReply(const std::string& reply);

// The port of a 229 reply to EPSV: "(|||port|)", where any printable character
// that is not a digit may stand for "|" (RFC 2428). Nothing when that form is
// missing or the port is outside 1..65535.
std::optional<std::uint16_t> ParseExtendedPassiveReply(const std::string& reply);

// One line of the answer to FEAT, between its first and last line: a feature's
// name (any letter case), maybe its parameters (" MLST type*;size*;",
// " REST STREAM"). The line is blank-led, or "211-" leads it on servers that
// write each as a continuation. Sets what the line offers; a line of an
// unknown feature, or of none, changes nothing.
void ReadFeatureLine(const std::string& line, TFtpFeatures& features);
