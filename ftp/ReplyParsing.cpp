/*
 * Pulls reply codes, numbers, quoted names, sizes, passive addresses and feature flags out of FTP
 * reply text. Each parser reads a std::string with a position that it advances, or scans past the
 * three-digit reply code, and returns an empty optional when nothing fits. File-local helpers skip
 * blanks and read digit runs through platform::ReadDigits, and the public parsers build on them.
 * No state is kept between calls, and ReadFeatureLine only sets flags in the caller's
 * TFtpFeatures, never clears them.
 */
#include "ftp/ReplyParsing.h"

#include <vector>

#include "ftp/FtpTypes.h"

#include "platform/Text.h"

namespace {

void SkipWhiteSpace(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
    ++pos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "bytes)" in any letter case.
bool StartsWithBytes(std::string_view text) {
  constexpr std::string_view word = "bytes)";
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

// Whitespace, then an optional sign. A sign with no digits after it gives 0, with pos left just
// past the sign.
std::int64_t ParseInteger(const std::string& text, std::size_t& pos) {
  SkipWhiteSpace(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::int64_t value = platform::ReadDigits(text, pos).value_or(0);
  return negative ? -value : value;
}

// A doubled quote stands for one, so "/a""b" gives /a"b. With no opening quote the result is
// empty; with no closing quote it holds everything up to the end.
std::string ParseQuotedString(const std::string& text, std::size_t& pos) {
  SkipWhiteSpace(text, pos);
  std::string result;
  if (pos >= text.size() || text[pos] != '"') return result;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == '"') {
      if (pos + 1 < text.size() && text[pos + 1] == '"') {
        result += '"';
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    result += text[pos++];
  }
  return result;
}

// ParseInteger steps over the reply code, so "213 4096" gives 4096. With no digits after the code,
// nothing is returned.
std::optional<std::int64_t> ParseSizeReply(const std::string& reply) {
  std::size_t pos = 0;
  ParseInteger(reply, pos);
  while (pos < reply.size() && (reply[pos] == ' ' || reply[pos] == '\t')) ++pos;
  return platform::ReadDigits(reply, pos);
}

// Finds "(N bytes)" with the word in any letter case, so "... (1234 bytes)" gives 1234. A
// parenthesis with no number, or a number without "bytes)", moves the search on to the next
// parenthesis.
std::optional<std::int64_t> ParseAnnouncedSize(const std::string& reply) {
  for (std::size_t open = reply.find('(', 3); open != std::string::npos; open = reply.find('(', open + 1)) {
    std::size_t pos = open + 1;
    const auto size = platform::ReadDigits(reply, pos);
    if (!size) continue;
    while (pos < reply.size() && reply[pos] == ' ') ++pos;
    if (StartsWithBytes(std::string_view(reply).substr(pos))) return size;
  }
  return std::nullopt;
}

ReplyLineKind ClassifyReplyLine(const std::string& line, int& code) {
  std::size_t digits = 0;
  // digits counts the digits read from the start, e.g. "2300 x" stops at 4 and is Malformed, as
  // are "23 x" and "600 x". A line with no leading digits is Text, and code is written only for a
  // valid reply.
  const auto value = platform::ReadDigits(line, digits);
  if (!value) return ReplyLineKind::Text;
  if (digits != 3 || *value < 100 || *value > 599) return ReplyLineKind::Malformed;
  code = static_cast<int>(*value);
  return line.size() > 3 && line[3] == '-' ? ReplyLineKind::Continuation : ReplyLineKind::Final;
}

namespace {

// A number of at most `maxDigits` digits at pos; pos ends after all the digits
// there. Nothing when there are none or too many.
std::optional<int> ReadSmallNumber(const std::string& text, std::size_t& pos, std::size_t maxDigits) {
  const std::size_t start = pos;
  const auto value = platform::ReadDigits(text, pos);
  if (!value || pos - start > maxDigits) return std::nullopt;
  return static_cast<int>(*value);
}

void SkipBlanks(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// The numbers of a comma-separated run starting at pos (blanks may stand around
// the commas); pos ends after the run. Nothing when a number has more than three digits.
std::optional<std::vector<int>> ReadNumberRun(const std::string& text, std::size_t& pos) {
  std::vector<int> numbers;
  for (;;) {
    const auto number = ReadSmallNumber(text, pos, 3);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    std::size_t next = pos;
    SkipBlanks(text, next);
    // A comma followed by something other than a digit ends the run without being consumed. pos
    // stays after the last number.
    if (next >= text.size() || text[next] != ',') return numbers;
    ++next;
    SkipBlanks(text, next);
    if (next >= text.size() || !IsDigit(text[next])) return numbers;
    pos = next;
  }
}

}  // namespace

std::optional<PassiveAddress> ParsePassiveReply(const std::string& reply) {
  // The reply code is no part of the address.
  for (std::size_t pos = 3; pos < reply.size();) {
    if (!IsDigit(reply[pos])) {
      ++pos;
      continue;
    }
    const auto n = ReadNumberRun(reply, pos);
    if (!n || n->size() != 6) {
      // Past whatever this run was, on to the next one.
      while (pos < reply.size() && (IsDigit(reply[pos]) || reply[pos] == ',')) ++pos;
      continue;
    }
    for (int value : *n)
      if (value > 255) return std::nullopt;
    PassiveAddress address;
    address.Host = std::to_string((*n)[0]) + "." + std::to_string((*n)[1]) + "." + std::to_string((*n)[2]) + "." +
                   std::to_string((*n)[3]);
    address.Port = static_cast<std::uint16_t>((*n)[4] * 256 + (*n)[5]);
    if (address.Port == 0) return std::nullopt;
    return address;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> ParseExtendedPassiveReply(const std::string& reply) {
  for (std::size_t open = reply.find('(', 3); open != std::string::npos; open = reply.find('(', open + 1)) {
    std::size_t pos = open + 1;
    // "229 ... (|||6446|)" gives 6446. The delimiter may be any printable character other than a
    // space or a digit, and it must appear three times before the port and once after it. A port
    // outside 1..65535 yields nothing.
    if (pos + 3 > reply.size()) break;
    const char d = reply[pos];
    if (d <= ' ' || d > '~' || IsDigit(d) || reply[pos + 1] != d || reply[pos + 2] != d) continue;
    pos += 3;
    const auto port = ReadSmallNumber(reply, pos, 5);
    if (!port || pos + 1 >= reply.size() || reply[pos] != d || reply[pos + 1] != ')') continue;
    if (*port < 1 || *port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
  }
  return std::nullopt;
}

void ReadFeatureLine(const std::string& line, TFtpFeatures& features) {
  std::size_t pos = 0;
  int code = 0;
  // A continuation line such as "211-Features" skips its code. Feature lines that begin with a
  // space are handled by SkipBlanks.
  if (ClassifyReplyLine(line, code) == ReplyLineKind::Continuation) pos = 4;
  SkipBlanks(line, pos);
  const auto word = [&] {
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    std::string upper = line.substr(start, pos - start);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    SkipBlanks(line, pos);
    return upper;
  };
  const std::string name = word();
  if (name == "MLST") features.Mlst = features.Mlsd = true;
  if (name == "MLSD") features.Mlsd = true;
  if (name == "UTF8") features.Utf8 = true;
  if (name == "SIZE") features.Size = true;
  if (name == "MDTM") features.Mdtm = true;
  if (name == "EPSV") features.Epsv = true;
  // word() reads the second word only when the name is REST, because && stops early. Only "REST
  // STREAM" sets the flag.
  if (name == "REST" && word() == "STREAM") features.RestStream = true;
}
