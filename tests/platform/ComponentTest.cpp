/*
 * Checks the small base pieces of the platform layer: TComponent ownership, destruction marks and
 * naming, the Exception type, and the text helpers Trim, Format, ReadDigits and DecodeEscapes.
 * Recorder notes, from inside its destructor, which objects were already marked as being
 * destroyed. Its notes are then compared with an expected list to show the order of marking and
 * deletion.
 */
#include "platform/Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Text.h"

namespace {

// Records, from its destructor, whether it and the components it owns were
// already marked as being destroyed.
class Recorder : public TComponent {
 public:
  Recorder(QObject* owner, const std::string& name, std::vector<std::string>& seen)
      : TComponent(owner), seen_(seen) {
    SetName(name);
  }
  ~Recorder() override {
    // Marks itself first; the owner test expects this to mark what it owns as well.
    Destroying();
    std::string line = Name() + (IsDestroying() ? " destroying" : " live");
    // The owned components are still alive here, because QObject deletes children only in its own
    // destructor, which runs after this body.
    for (QObject* child : children())
      if (auto* owned = dynamic_cast<TComponent*>(child))
        line += ", owns " + owned->Name() + (owned->IsDestroying() ? " destroying" : " live");
    seen_.push_back(line);
  }

 private:
  // Shared by reference, so the vector must outlive every Recorder that writes to it.
  std::vector<std::string>& seen_;
};

}  // namespace

TEST(Component, OwnerDestroysWhatItOwnsAndMarksItFirst) {
  std::vector<std::string> seen;
  auto* owner = new Recorder(nullptr, "Owner", seen);
  auto* owned = new Recorder(owner, "Owned", seen);
  EXPECT_EQ(owned->Owner(), owner);
  EXPECT_FALSE(owned->IsDestroying());
  delete owner;
  // Owner's line comes first because its body runs before the base destructor deletes Owned, and
  // by then it already sees Owned marked.
  EXPECT_EQ(seen, (std::vector<std::string>{"Owner destroying, owns Owned destroying", "Owned destroying"}));
}

TEST(Component, NameIsTheObjectName) {
  TComponent c(nullptr);
  c.SetName("FtpClient1");
  EXPECT_EQ(c.objectName(), "FtpClient1");
  EXPECT_EQ(c.Name(), "FtpClient1");
}

TEST(Exception, CarriesItsMessage) {
  try {
    // Caught as std::runtime_error, so Exception can be caught wherever that base is.
    throw Exception("Error 10061 in function Connect");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error 10061 in function Connect");
  }
}

TEST(Text, TrimAndFormat) {
  EXPECT_EQ(platform::Trim(" \t ftp \r\n"), "ftp");
  EXPECT_EQ(platform::Trim("   "), "");
  EXPECT_EQ(platform::Trim("a b"), "a b");
  EXPECT_EQ(platform::Format("%s: WSAStartup error #%d", "wsock32.dll", 10091), "wsock32.dll: WSAStartup error #10091");
  // A 5000-character argument comes back whole, not cut to a fixed buffer.
  EXPECT_EQ(platform::Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

TEST(Text, DigitsAndEscapes) {
  struct Case {
    std::string text;
    int base;
    std::optional<std::int64_t> value;
    std::size_t end;
  };
  // ReadDigits takes no sign and stops at the first digit not valid in the base, leaving pos
  // there. It gives nullopt with pos unmoved when no digit is read. On overflow it gives INT64_MAX
  // after consuming all 20 digits. For example, "fFg" in base 16 is 255 and stops at the g.
  const Case cases[] = {
      {"123abc", 10, 123, 3},  {"", 10, std::nullopt, 0}, {"-1", 10, std::nullopt, 0}, {"fFg", 16, 255, 2},
      {"789", 8, 7, 1},        {"8", 8, std::nullopt, 0}, {"99999999999999999999", 10, INT64_MAX, 20},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(platform::ReadDigits(c.text, pos, c.base), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
  // Prefix, digit count and base describe one escape: three octal digits after a backslash make
  // one byte, so 040 (32) becomes a blank and 134 (92) a backslash.
  EXPECT_EQ(platform::DecodeEscapes("MY\\040STICK\\134", "\\", 3, 8), "MY STICK\\");
  // An escape with a non-octal digit, or with fewer than three digits before the end, is left as
  // written.
  EXPECT_EQ(platform::DecodeEscapes("a\\08b end\\04", "\\", 3, 8), "a\\08b end\\04") << "not three octal digits";
  // The same rule with two hex digits: 41 becomes A, while zz and a lone 4 stay.
  EXPECT_EQ(platform::DecodeEscapes("\\x41\\xzz\\x4", "\\x", 2, 16), "A\\xzz\\x4");
}
