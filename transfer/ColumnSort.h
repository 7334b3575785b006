#pragma once
// What the file lists sort their Size and Modified columns by: the size as a
// number, the date as a moment. A moment is counted in seconds since
// 1970-01-01 00:00 of the clock's own fields, without a time zone: a server
// lists its local time, the local list shows this computer's.

#include <cstdint>
#include <optional>
#include <string_view>

class QDateTime;

namespace transfer {

// The number a size text shows: decimal digits only. None for any other text
// (a device's "4,   1", an empty size).
std::optional<std::uint64_t> SizeKey(std::string_view size);

// The moment of a date as a listing shows it: "Mar 14 12:30" and "Mar 14 1999"
// (a Unix listing), "03-14-99 12:30PM" and "03-14-1999 12:30" (a DOS one). A
// date without a year is this year's or last year's, whichever is not in the
// future of now (with a day's grace for the server's clock and time zone).
// None for a text of no known form.
std::optional<std::int64_t> ListedTime(std::string_view date, std::int64_t now);

// A time of this computer as the moment of its local clock's fields.
std::int64_t LocalClockMoment(const QDateTime& time);

}  // namespace transfer
