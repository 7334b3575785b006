#pragma once
// The login that a ~/.netrc file gives for a host, in the format curl and lftp
// read: tokens separated by blanks and line ends, "machine NAME" and
// "default" starting an entry, "login NAME", "password WORD" and "account
// WORD" filling it, and "macdef NAME" starting a macro whose lines run to the
// next empty line. A token may stand in double quotes, where \" \\ \n \r and
// \t stand for their characters. Pure text functions: no Qt, no files.

#include <optional>
#include <string>
#include <string_view>

namespace session {

struct NetrcLogin {
  std::string Login;     // empty when the entry names none
  std::string Password;  // empty when the entry gives none
};

// The first entry for host (its name compared without regard to letter case)
// whose login is user or that names no login; user empty takes any. The
// "default" entry when no machine entry fits; nothing when neither does.
std::optional<NetrcLogin> FindNetrcLogin(std::string_view text, std::string_view host, std::string_view user);

}  // namespace session
