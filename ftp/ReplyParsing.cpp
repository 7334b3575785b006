#include "ftp/ReplyParsing.h"

#include <limits>

namespace {

void SkipWhiteSpace(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
    ++pos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t ParseInteger(const std::string& text, std::size_t& pos) {
  SkipWhiteSpace(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    const int digit = text[pos] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    ++pos;
  }
  return negative ? -value : value;
}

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

ReplyLineKind ClassifyReplyLine(const std::string& line, int& code) {
  if (line.empty() || !IsDigit(line[0])) return ReplyLineKind::Text;
  std::size_t digits = 0;
  while (digits < line.size() && IsDigit(line[digits])) ++digits;
  const int value = digits == 3 ? std::stoi(line.substr(0, 3)) : 0;
  if (value < 100 || value > 599) return ReplyLineKind::Malformed;
  code = value;
  return line.size() > 3 && line[3] == '-' ? ReplyLineKind::Continuation : ReplyLineKind::Final;
}
