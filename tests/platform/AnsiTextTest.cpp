// The system's 8-bit text: shown as Qt text, and lower-cased without changing
// its encoding.

#include <gtest/gtest.h>

#include "platform/AnsiText.h"

TEST(AnsiText, LowerCaseKeepsTheEncodingTheTextCameIn) {
  const struct {
    std::string text;
    std::string lower;
  } cases[] = {
      {"README.TXT", "readme.txt"},
      {"\xC3\x89T\xC3\x89.TXT", "\xC3\xA9t\xC3\xA9.txt"},  // UTF-8 stays UTF-8
      {"\xC9T\xC9.TXT", "\xE9t\xE9.txt"},                  // Latin-1 stays Latin-1
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::AnsiLowerCase(c.text), c.lower) << c.text;
    EXPECT_EQ(platform::FromAnsi(c.lower), platform::FromAnsi(c.text).toLower()) << c.text;
  }
}
