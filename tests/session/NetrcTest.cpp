#include "session/Netrc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using session::FindNetrcLogin;

namespace {

// "login/password", or "none".
std::string Found(std::string_view text, std::string_view host, std::string_view user = {}) {
  const auto login = FindNetrcLogin(text, host, user);
  return login ? login->Login + "/" + login->Password : "none";
}

}  // namespace

TEST(Netrc, EntriesAreFoundByHostAndLoginOverAnyLines) {
  const std::string text =
      "machine ftp.example.com login anna password first\n"
      "machine FTP.example.com\n  login bert\n  password second\n"
      "machine other.example.com login carl password \"with blank \\\" and \\\\\"\n"
      "macdef init\ncd /pub\nmachine evil login mallory password macro\n\n"
      "machine tabs\tlogin\tdora\tpassword\tfourth account acct\n"
      "default login anonymous password guest@example.com\n";
  EXPECT_EQ(Found(text, "ftp.example.com"), "anna/first") << "the first entry for the host";
  EXPECT_EQ(Found(text, "Ftp.Example.Com", "bert"), "bert/second") << "host names in any case; the login asked for";
  EXPECT_EQ(Found(text, "other.example.com"), "carl/with blank \" and \\");
  EXPECT_EQ(Found(text, "evil"), "anonymous/guest@example.com") << "a macro's lines are no entries";
  EXPECT_EQ(Found(text, "tabs"), "dora/fourth");
  EXPECT_EQ(Found(text, "ftp.example.com", "nobody"), "none") << "no entry, not even the default, is for that login";
  EXPECT_EQ(Found(text, "elsewhere.example.com"), "anonymous/guest@example.com");
}

TEST(Netrc, WithoutAFittingEntryOrWithBrokenTextNothingIsFound) {
  EXPECT_EQ(Found("", "host"), "none");
  EXPECT_EQ(Found("machine other login a password b", "host"), "none");
  EXPECT_EQ(Found("machine host login a password b", "host", "z"), "none");
  EXPECT_EQ(Found("machine host password onlypassword", "host", "z"), "/onlypassword") << "an entry without login fits any";
  EXPECT_EQ(Found("login a password b", "host"), "none") << "values before any machine belong to none";
  EXPECT_EQ(Found("machine host login", "host"), "/") << "a file that ends early";
  EXPECT_EQ(Found("machine host password \"unterminated", "host"), "/unterminated");
  EXPECT_EQ(Found("macdef m\nmachine host login a password b", "host"), "none") << "a macro to the end of the file";
}
