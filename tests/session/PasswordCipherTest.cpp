#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session/Base64.h"
#include "session/PasswordCipher.h"

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

}  // namespace

// Worked by hand: key 5926 = 0x1726, so 'a' (0x61) XOR 0x17 = 0x76; the next key is
// ((5926 + 0x76) * 86600 + 14872) mod 65536 = 523425272 mod 65536 = 54776 = 0xD5F8,
// so 'b' (0x62) XOR 0xD5 = 0xB7; then ((54776 + 0xB7) * 86600 + 14872) mod 65536 =
// 43344 = 0xA950, so 'c' (0x63) XOR 0xA9 = 0xCA.
TEST(PasswordCipher, EnciphersAFixedVectorAsWorkedByHand) {
  EXPECT_EQ(StrEncrypt("abc"), "\x76\xB7\xCA");
  EXPECT_EQ(StrDecrypt("\x76\xB7\xCA"), "abc");
  EXPECT_EQ(Base64Encode(StrEncrypt("abc")), "drfK");
  // The key advances with the enciphered byte in both directions: a zero byte
  // enciphers to the key's high byte and still moves the key on.
  EXPECT_EQ(StrEncrypt(std::string("\0\xFF\x80", 3)), "\x17\xB2\x2A");
  EXPECT_EQ(StrEncrypt("secret"), "\x64\x69\x89\x63\x25\x36");
}

TEST(PasswordCipher, StoredPasswordsSurviveWithTheirLengthsAndFillCharacters) {
  struct Case {
    std::string password;
    std::size_t storedLength;
    std::string ending;  // of the stored text
  };
  const std::vector<Case> cases = {
      {"", 0, ""},
      {"x", 4, "=="},
      {"xy", 4, "="},
      {"xyz", 4, ""},
      {"wxyz", 8, "=="},
      {"vwxyz", 8, "="},
      {std::string("\0", 1), 4, "=="},
      {std::string("a\0b\0", 4), 8, "=="},
      {"\xE5\xE4\xF6\xFF\x80", 8, "="},
      {"lösenord€", 16, ""},
      {AllBytes(), 344, "=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Base64Encode(c.password));
    const std::string stored = Base64Encode(StrEncrypt(c.password));
    EXPECT_EQ(stored.size(), c.storedLength);
    EXPECT_TRUE(stored.ends_with(c.ending) && !stored.ends_with("=" + c.ending));
    EXPECT_EQ(StrEncrypt(c.password).size(), c.password.size());
    EXPECT_EQ(StrDecrypt(Base64Decode(stored)), c.password);
  }
}

TEST(Base64, MatchesTheStandardVectors) {
  const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                    {"f", "Zg=="},
                                                                    {"fo", "Zm8="},
                                                                    {"foo", "Zm9v"},
                                                                    {"foob", "Zm9vYg=="},
                                                                    {"fooba", "Zm9vYmE="},
                                                                    {"foobar", "Zm9vYmFy"},
                                                                    {"\xFB\xFF\xBF", "+/+/"},
                                                                    {std::string("\0\0\0", 3), "AAAA"}};
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
  EXPECT_EQ(Base64Decode(Base64Encode(AllBytes())), AllBytes());
}

TEST(Base64, MalformedTextGivesNoBytes) {
  const std::vector<std::string> malformed = {"A",
                                              "AB",
                                              "ABC",
                                              "ABCDE",
                                              "Zm9vY",  // not whole groups
                                              "Zm9=Ym9v",
                                              "Zg==Zg==",
                                              "Z=9v",
                                              "=m9v",
                                              "Zm=v",  // "=" in the wrong place
                                              "====",
                                              "A===",
                                              "Zm9v===",
                                              "Zg= ",  // too much fill
                                              "Zm9v Zm9v",
                                              " Zm9",
                                              "Zm9-",
                                              "Zm9_",
                                              "Zm9.",  // characters outside the table
                                              std::string("Zm\0v", 4),
                                              "Zm9\xC3\xA4",
                                              "\xFF\xFF\xFF\xFF"};
  for (const auto& text : malformed) EXPECT_EQ(Base64Decode(text), "") << text;
}

// Random texts, most of them near-Base64: decoding never reads past the text
// (the sanitizer build checks that) and yields either nothing or bytes that
// encode back to the same groups.
TEST(Base64, RandomTextsDecodeSafely) {
  std::mt19937 random(20240607);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/====";
  std::size_t decoded = 0;
  for (int round = 0; round < 50000; ++round) {
    std::string text(random() % 14, '\0');
    const bool anyByte = round % 5 == 0;
    for (char& c : text) c = anyByte ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    const std::string bytes = Base64Decode(text);
    if (bytes.empty()) continue;
    ++decoded;
    ASSERT_EQ(text.size() % 4, 0u) << text;
    const std::size_t fill = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    ASSERT_EQ(bytes.size(), text.size() / 4 * 3 - fill) << text;
    const std::string again = Base64Encode(bytes);
    // Only the unused low bits of the last character may differ.
    ASSERT_EQ(again.substr(0, again.size() - fill - 1), text.substr(0, text.size() - fill - 1)) << text;
    ASSERT_EQ(Base64Decode(again), bytes) << text;
  }
  EXPECT_GT(decoded, 1000u) << "the run should hit well-formed texts too";
}
