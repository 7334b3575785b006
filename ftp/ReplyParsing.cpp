#include "ftp/ReplyParsing.h"

#include "platform/Text.h"

namespace {

void SkipWhiteSpace(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
    ++pos;
}

}  // namespace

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
  std::size_t digits = 0;
  const auto value = platform::ReadDigits(line, digits);
  if (!value) return ReplyLineKind::Text;
  if (digits != 3 || *value < 100 || *value > 599) return ReplyLineKind::Malformed;
  code = static_cast<int>(*value);
  return line.size() > 3 && line[3] == '-' ? ReplyLineKind::Continuation : ReplyLineKind::Final;
}
