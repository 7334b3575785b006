#pragma once
// The system's 8-bit text as Qt text: UTF-8 where the bytes are valid UTF-8,
// else Latin-1 (text from servers and old files), so that no byte is lost to a
// replacement character when it is shown or compared.

#include <QString>

#include <string>
#include <string_view>

namespace platform {

QString FromAnsi(std::string_view text);

// The text in lower case by Unicode rules, in the encoding it came in (UTF-8
// stays UTF-8, other bytes stay Latin-1).
std::string AnsiLowerCase(std::string_view text);

// The same text without regard to case, by Unicode rules (names, paths, keys).
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
