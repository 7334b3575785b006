#include "session/FtpUrl.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "session/AnonymousPassword.h"

using session::FtpUrl;
using session::ParseFtpUrl;

namespace {

// A generated password: two letters, "@", three letters, ".com", letters a to t.
bool IsAnonymousPassword(const std::string& password) {
  return std::regex_match(password, std::regex("[a-t]{2}@[a-t]{3}\\.com"));
}

constexpr char kGenerated[] = "<generated>";

}  // namespace

TEST(FtpUrl, SplitsEveryFormOfTheAddress) {
  struct Case {
    const char* url;
    FtpUrl parts;  // a password of kGenerated stands for a generated one
  };
  const bool implicit = true;
  const Case cases[] = {
      // All six parts, the directory two levels deep.
      {"ftp://anna:secret@ftp.example.com:2121/pub/docs/read.me",
       {"anna", "secret", "ftp.example.com", "2121", "/pub/docs", "read.me"}},
      // Host and a one-segment path without ".": anonymous, one more directory, no file.
      {"ftp://ftp.example.com/pub", {"anonymous", kGenerated, "ftp.example.com", "21", "/pub", ""}},
      // Host and port, no path.
      {"ftp://ftp.example.com:2121", {"anonymous", kGenerated, "ftp.example.com", "2121", "", ""}},
      // Host alone.
      {"ftp://ftp.example.com", {"anonymous", kGenerated, "ftp.example.com", "21", "", ""}},
      // A file right below the root, and the scheme in any case.
      {"FTP://host/file.txt", {"anonymous", kGenerated, "host", "21", "", "file.txt"}},
      {"Ftp://host:21/a/b/c", {"anonymous", kGenerated, "host", "21", "/a/b/c", ""}},
      // With a login: host alone, host and path.
      {"ftp://anna:secret@host", {"anna", "secret", "host", "21", "", ""}},
      {"ftp://anna:secret@host/pub/x.zip", {"anna", "secret", "host", "21", "/pub", "x.zip"}},
      {"ftp://anna:secret@host:2121", {"anna", "secret", "host", "2121", "", ""}},
      // A login without ":" is a user without password.
      {"ftp://anna@host/pub", {"anna", "", "host", "21", "/pub", ""}},
      // An empty login part is no login.
      {"ftp://@host", {"anonymous", kGenerated, "host", "21", "", ""}},
      // Percent-decoded after splitting: "@", ":" and "/" inside parts.
      {"ftp://me%40home:p%3Ass%40w@host/my%20dir/a%2Fb.txt", {"me@home", "p:ss@w", "host", "21", "/my dir", "a/b.txt"}},
      // A "%" without two hex digits stays as it is.
      {"ftp://u:100%@host/50%25/x%4.txt", {"u", "100%", "host", "21", "/50%", "x%4.txt"}},
      {"ftp://u:%zz%4@host", {"u", "%zz%4", "host", "21", "", ""}},
      // An unencoded "@" in the password: the login ends at the last "@".
      {"ftp://anna:p@ss@host", {"anna", "p@ss", "host", "21", "", ""}},
      // An "@" in the path is part of the path.
      {"ftp://host/pub/me@home.txt", {"anonymous", kGenerated, "host", "21", "/pub", "me@home.txt"}},
      // The password keeps its ":"; an empty password is allowed.
      {"ftp://anna:a:b@host", {"anna", "a:b", "host", "21", "", ""}},
      {"ftp://anna:@host", {"anna", "", "host", "21", "", ""}},
      // A trailing "/" gives the directory's trailing "/", as the root does.
      {"ftp://host/", {"anonymous", kGenerated, "host", "21", "/", ""}},
      {"ftp://host:2121/pub/", {"anonymous", kGenerated, "host", "2121", "/pub/", ""}},
      // An empty port keeps "21".
      {"ftp://host:/pub", {"anonymous", kGenerated, "host", "21", "/pub", ""}},
      {"ftp://", {"anonymous", kGenerated, "", "21", "", ""}},
      // ftps:// asks for implicit TLS, on port 990 unless one is given.
      {"ftps://anna:secret@host/pub/x.zip", {"anna", "secret", "host", "990", "/pub", "x.zip", implicit}},
      {"FTPS://host:2990", {"anonymous", kGenerated, "host", "2990", "", "", implicit}},
      {"ftps://", {"anonymous", kGenerated, "", "990", "", "", implicit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parts = ParseFtpUrl(c.url);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->User, c.parts.User);
    if (c.parts.Password == kGenerated)
      EXPECT_TRUE(IsAnonymousPassword(parts->Password)) << parts->Password;
    else
      EXPECT_EQ(parts->Password, c.parts.Password);
    EXPECT_EQ(parts->Host, c.parts.Host);
    EXPECT_EQ(parts->Port, c.parts.Port);
    EXPECT_EQ(parts->Dir, c.parts.Dir);
    EXPECT_EQ(parts->File, c.parts.File);
    EXPECT_EQ(parts->Implicit, c.parts.Implicit);
  }

  // Anything but an ftp URL is refused.
  for (const char* other :
       {"http://x", "host.example.com", "ftp:/host", "ftp:host", "sftp://host", "", "ftp:", "ftps:/host", "ftpes://host"})
    EXPECT_FALSE(ParseFtpUrl(other).has_value()) << other;
}

TEST(FtpUrl, AnonymousPasswordsAreMailLikeAndVary) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string password = session::MakeAnonymousPassword();
    ASSERT_TRUE(IsAnonymousPassword(password)) << password;
    seen.insert(password);
  }
  EXPECT_GT(seen.size(), 150u);
}

TEST(StartArguments, PassiveAndTlsBeforeTheUrlChooseTheModesAndAreNoArguments) {
  using Args = std::vector<std::string>;
  const struct {
    Args given;
    Args arguments;
    bool passive;
    bool tls;
  } cases[] = {
      {{}, {}, false, false},
      {{"ftp://host/f.txt", "C:\\f.txt"}, {"ftp://host/f.txt", "C:\\f.txt"}, false, false},
      {{"--passive", "ftp://host/f.txt", "C:\\f.txt"}, {"ftp://host/f.txt", "C:\\f.txt"}, true, false},
      {{"--passive"}, {}, true, false},
      {{"--tls", "ftp://host/f.txt"}, {"ftp://host/f.txt"}, false, true},
      {{"--tls", "--passive", "ftp://host/f.txt"}, {"ftp://host/f.txt"}, true, true},
      {{"--passive", "--tls", "ftp://host/f.txt"}, {"ftp://host/f.txt"}, true, true},
      // Anywhere else, a second time, or spelt otherwise, it is an argument like any other.
      {{"ftp://host/f.txt", "--passive"}, {"ftp://host/f.txt", "--passive"}, false, false},
      {{"ftp://host/f.txt", "--tls"}, {"ftp://host/f.txt", "--tls"}, false, false},
      {{"--passive", "--passive"}, {"--passive"}, true, false},
      {{"--tls", "--tls", "x"}, {"--tls", "x"}, false, true},
      {{"--PASSIVE", "ftp://host/f.txt"}, {"--PASSIVE", "ftp://host/f.txt"}, false, false},
      {{"--TLS", "ftp://host/f.txt"}, {"--TLS", "ftp://host/f.txt"}, false, false},
  };
  for (const auto& c : cases) {
    const session::StartArguments start = session::ParseStartArguments(c.given);
    EXPECT_EQ(start.Arguments, c.arguments);
    EXPECT_EQ(start.Passive, c.passive);
    EXPECT_EQ(start.Tls, c.tls);
  }
}

TEST(FtpUrl, ThePasswordIsFoundWhereItStandsAndMaskedInMessages) {
  const struct {
    const char* url;
    const char* password;  // nullptr: none
    const char* masked;
  } cases[] = {
      {"ftp://anna:secret@host/f.txt", "secret", "ftp://anna:****@host/f.txt"},
      // The login ends at the last "@" before the path; a ":" in the password stays in it.
      {"ftp://anna:p@ss:w@host:21/d/f.txt", "p@ss:w", "ftp://anna:****@host:21/d/f.txt"},
      {"FTPS://anna:%41b@host", "%41b", "FTPS://anna:****@host"},
      {"http://u:pw@host/a@b", "pw", "http://u:****@host/a@b"},
      {"ftp://anna@host/f.txt", nullptr, "ftp://anna@host/f.txt"},
      {"ftp://anna:@host/f.txt", nullptr, "ftp://anna:@host/f.txt"},
      {"ftp://host:21/f.txt", nullptr, "ftp://host:21/f.txt"},
      {"anna:secret@host", nullptr, "anna:secret@host"},
  };
  for (const auto& c : cases) {
    const auto span = session::UrlPasswordSpan(c.url);
    if (c.password) {
      ASSERT_TRUE(span) << c.url;
      EXPECT_EQ(std::string(c.url).substr(span->Start, span->Length), c.password);
    } else {
      EXPECT_FALSE(span) << c.url;
    }
    EXPECT_EQ(session::MaskUrlPassword(c.url), c.masked);
  }
}
