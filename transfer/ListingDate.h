#pragma once
// The date columns of listing lines, in the forms servers write them: month
// names in several languages, Chinese, Japanese and Korean date characters
// (UTF-8 and the legacy encodings' bytes), numeric dates in any common order
// and separator, with or without a time. For the listing parser only.

#include <cstddef>
#include <optional>
#include <string_view>

namespace transfer {

// A blank-separated field of a line and where it starts.
struct ListingField {
  std::size_t begin = 0;
  std::string_view text;
};

struct ListedDate {
  std::size_t fields = 0;  // how many fields the date takes
  int year = 0;            // 0: the line gives none
  int month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  bool hasTime = false;
};

// The date that starts at the first of the given fields on a Unix-like line:
// day, month and either a year or a time of day, or both.
std::optional<ListedDate> ReadUnixDate(const ListingField* fields, std::size_t count);

// The date and time of a DOS or IIS line at its first fields: "03-14-99  12:30PM",
// "14.03.2024 23:59", "2024-03-14 12:30 PM".
std::optional<ListedDate> ReadDosDate(const ListingField* fields, std::size_t count);

// Digits only, at least one.
bool IsDigits(std::string_view text);
// The value of 1 to maxDigits digits, or -1.
int Number(std::string_view text, std::size_t maxDigits);

// ASCII only, whatever the locale: the words compared are ASCII or exact bytes.
char LowerAscii(char c);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace transfer
