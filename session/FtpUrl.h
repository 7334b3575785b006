#pragma once
// The ftp URL of the command line, split into what a connection needs. Pure
// text functions: no windows, no network.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// The parts of ftp://user:password@host:port/dir/dir/file, or of the same
// with ftps://, which asks for implicit TLS. Without a login part the user is
// "anonymous" with a generated password; the port is "21" (ftps: "990") when
// none is given; Dir is "/"-separated and starts with "/" (empty when the URL
// has no path); File is empty when the last path segment has no ".". User,
// password, directories and file are percent-decoded.
struct FtpUrl {
  std::string User;
  std::string Password;
  std::string Host;
  std::string Port = "21";
  std::string Dir;
  std::string File;
  bool Implicit = false;
};

// The parts of url, or nothing when it begins neither with "ftp://" nor with
// "ftps://" (in any letter case).
std::optional<FtpUrl> ParseFtpUrl(std::string_view url);

// Where the password stands in the text of a URL of any scheme
// ("scheme://user:password@host/..."): its first byte and its length, as
// given (not decoded). The login ends at the last "@" before the path, as
// ParseFtpUrl reads it. Nothing when the text holds no password.
struct TextSpan {
  std::size_t Start = 0;
  std::size_t Length = 0;
};
std::optional<TextSpan> UrlPasswordSpan(std::string_view url);

// The text with a URL's password shown as "****", for messages.
std::string MaskUrlPassword(std::string_view url);

// "%" and two hexadecimal digits become that byte; any other "%" stays.
std::string PercentDecode(std::string_view text);

// The arguments of a command-line start, without the program's name. Before
// them (before the URL), "--passive" chooses passive mode and "--tls" asks for
// explicit TLS, which the site then requires; each once, in either order, and
// neither is one of the arguments. Anywhere else they are arguments like any other.
struct StartArguments {
  std::vector<std::string> Arguments;
  bool Passive = false;
  bool Tls = false;
};
StartArguments ParseStartArguments(std::vector<std::string> arguments);

}  // namespace session
