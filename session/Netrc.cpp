#include "session/Netrc.h"

#include <vector>

namespace session {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameHost(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  std::optional<std::string> Next() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    std::string token;
    if (text_[pos_] != '"') {
      while (pos_ < text_.size() && !IsSpace(text_[pos_])) token += text_[pos_++];
      return token;
    }
    for (++pos_; pos_ < text_.size() && text_[pos_] != '"';) {
      char c = text_[pos_++];
      if (c == '\\' && pos_ < text_.size()) {
        const char escaped = text_[pos_++];
        c = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
      }
      token += c;
    }
    if (pos_ < text_.size()) ++pos_;  // the closing quote
    return token;
  }

  // Passes over a macro: the rest of its "macdef" line, then its lines up to
  // and with the next empty one.
  void SkipMacro() {
    for (std::size_t end = text_.find('\n', pos_); end != std::string_view::npos;) {
      const std::size_t next = text_.find('\n', end + 1);
      const std::string_view line = text_.substr(end + 1, next - end - 1);
      if (line.empty() || line == "\r") {
        pos_ = next == std::string_view::npos ? text_.size() : next + 1;
        return;
      }
      end = next;
    }
    pos_ = text_.size();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Entry {
  bool isDefault = false;
  std::string machine;
  NetrcLogin login;
};

std::vector<Entry> ReadEntries(std::string_view text) {
  std::vector<Entry> entries;
  Tokens tokens(text);
  while (const auto token = tokens.Next()) {
    if (*token == "machine" || *token == "default") {
      entries.push_back({*token == "default", {}, {}});
      if (!entries.back().isDefault) entries.back().machine = tokens.Next().value_or("");
    } else if (*token == "login" || *token == "password" || *token == "account") {
      const std::string value = tokens.Next().value_or("");
      if (entries.empty()) continue;
      if (*token == "login") entries.back().login.Login = value;
      if (*token == "password") entries.back().login.Password = value;
    } else if (*token == "macdef") {
      tokens.Next();
      tokens.SkipMacro();
    }
  }
  return entries;
}

}  // namespace

std::optional<NetrcLogin> FindNetrcLogin(std::string_view text, std::string_view host, std::string_view user) {
  const std::vector<Entry> entries = ReadEntries(text);
  const auto fits = [&](const Entry& e) { return user.empty() || e.login.Login.empty() || e.login.Login == user; };
  for (const Entry& e : entries)
    if (!e.isDefault && SameHost(e.machine, host) && fits(e)) return e.login;
  for (const Entry& e : entries)
    if (e.isDefault && fits(e)) return e.login;
  return std::nullopt;
}

}  // namespace session
