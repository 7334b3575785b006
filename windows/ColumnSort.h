#pragma once
// What the file lists sort their Size and Modified columns by, besides the
// texts they show: the size as a number of bytes, the date as a moment. A
// moment counts seconds since 1970-01-01 00:00 of a clock's own fields,
// without a time zone, as the listing reader gives a listed date: a server
// lists its local time, the local list shows this computer's.

#include <cstdint>
#include <optional>
#include <string_view>

class QDateTime;

namespace transfer {

// The bytes a size text stands for: decimal digits, or a number with a
// fraction and a binary unit as some servers list it ("33.5k", "1.2M", "2G").
// None for any other text (a device's "4,   1", an empty size).
std::optional<std::uint64_t> SizeKey(std::string_view size);

// A time of this computer as the moment of its local clock's fields.
std::int64_t LocalClockMoment(const QDateTime& time);

}  // namespace transfer
