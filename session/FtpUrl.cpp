#include "session/FtpUrl.h"

#include "session/AnonymousPassword.h"

namespace session {
namespace {

bool HasScheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "user:password" (the password may hold ":"); a login without ":" is a user
// name with an empty password.
void SplitUrlLogin(std::string_view login, FtpUrl& url) {
  const auto colon = login.find(':');
  url.User = PercentDecode(login.substr(0, colon));
  url.Password = colon == std::string_view::npos ? std::string() : PercentDecode(login.substr(colon + 1));
}

// "dir/dir/name": every segment but the last is a directory; the last is the
// file when it holds a ".", else one more directory.
void SplitUrlPath(std::string_view path, FtpUrl& url) {
  for (auto slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/')) {
    url.Dir += "/" + PercentDecode(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  const std::string last = PercentDecode(path);
  if (last.find('.') != std::string::npos)
    url.File = last;
  else
    url.Dir += "/" + last;
}

}  // namespace

std::optional<FtpUrl> ParseFtpUrl(std::string_view text) {
  FtpUrl url;
  url.Implicit = HasScheme(text, "ftps://");
  if (!url.Implicit && !HasScheme(text, "ftp://")) return std::nullopt;
  text.remove_prefix(url.Implicit ? 7 : 6);
  if (url.Implicit) url.Port = "990";

  // The login ends at the last "@" before the path, so that an unencoded "@"
  // in a user name or password does not cut the host short.
  const auto pathStart = text.find('/');
  std::string_view authority = text.substr(0, pathStart);
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos && at > 0) {
    SplitUrlLogin(authority.substr(0, at), url);
  } else {
    url.User = "anonymous";
    url.Password = MakeAnonymousPassword();
  }
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  const auto colon = authority.find(':');
  url.Host = authority.substr(0, colon);
  if (colon != std::string_view::npos && colon + 1 < authority.size()) url.Port = authority.substr(colon + 1);

  if (pathStart != std::string_view::npos) SplitUrlPath(text.substr(pathStart + 1), url);
  return url;
}

std::optional<TextSpan> UrlPasswordSpan(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::size_t start = scheme + 3;
  const std::string_view authority = url.substr(start, url.find('/', start) - start);
  const auto at = authority.rfind('@');
  const auto colon = authority.substr(0, at == std::string_view::npos ? 0 : at).find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon + 1 == at) return std::nullopt;
  return TextSpan{start + colon + 1, at - colon - 1};
}

std::string MaskUrlPassword(std::string_view url) {
  std::string masked(url);
  if (const auto password = UrlPasswordSpan(url)) masked.replace(password->Start, password->Length, "****");
  return masked;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

StartArguments ParseStartArguments(std::vector<std::string> arguments) {
  StartArguments start;
  auto first = arguments.begin();
  for (; first != arguments.end(); ++first) {
    bool& option = *first == "--passive" ? start.Passive : start.Tls;
    if ((*first != "--passive" && *first != "--tls") || option) break;
    option = true;
  }
  start.Arguments.assign(first, arguments.end());
  return start;
}

}  // namespace session
