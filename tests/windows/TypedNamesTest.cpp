// The check of names typed for a new file or folder.

#include <gtest/gtest.h>

#include "windows/TypedNames.h"

// A name of blanks only counts as empty, while a leading blank before other text is accepted; a
// null problem means the name must be accepted.
TEST(TypedNames, NamesThatNameNoEntryOfTheFolderOrCarryACommandAreRefused) {
  const struct {
    std::string name;
    const char* problem;  // null: accepted
  } cases[] = {
      {"", "the name is empty"},
      {"   ", "the name is empty"},
      {".", "the name is \".\""},
      {"..", "the name is \"..\""},
      {"a/b", "the name holds \"/\""},
      {"/", "the name holds \"/\""},
      {"a\\b", "the name holds \"\\\""},
      {"x\r\nDELE y", "the name holds a line break"},
      {"x\n", "the name holds a line break"},
      {"\r", "the name holds a line break"},
      {std::string("a\0b", 3), "the name holds a NUL character"},
      {"C:x", "the name begins with a drive"},
      {"read me.txt", nullptr},
      {" leading blank", nullptr},
      {"...", nullptr},
      {".hidden", nullptr},
      {"Kavo\xC2\xB4s", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problem = transfer::TypedNameProblem(c.name);
    if (c.problem) {
      // ASSERT stops the case before *problem is read from an empty optional.
      ASSERT_TRUE(problem.has_value());
      EXPECT_EQ(*problem, c.problem);
    } else {
      // The streamed *problem is evaluated only when the check fails, that is, when a value is
      // present.
      EXPECT_FALSE(problem.has_value()) << *problem;
    }
  }
  // The reason is wrapped as "Choose another name: " + reason + ".".
  EXPECT_EQ(transfer::TypedNameMessage("the name is empty"), "Choose another name: the name is empty.");
}
