#pragma once
// The dates of listing entries: as a count of seconds for sorting, and as the
// text a Unix listing shows.

#include <cstdint>
#include <string>

namespace transfer {

// Seconds from 1970-01-01 00:00 to a date and time of the Gregorian calendar,
// read on no particular clock (as UTC).
std::int64_t CivilSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Whether the day exists in that month and year.
bool IsCalendarDate(int year, int month, int day);

// The year of a date listed without one, in a listing read at now (UTC): this
// year's or last year's, whichever is not in the future. The server's clock
// may be ahead of ours or read in a zone east of ours (14 hours at most): a
// day's grace covers both, whatever our own zone.
int YearOfUndated(int month, int day, int hour, int minute, std::int64_t now);

// The moment utc as a Unix listing shows it in local time (the zone in TZ): "Mon DD HH:MM"
// within the six months up to now, "Mon DD  YYYY" otherwise (a day's grace
// ahead, as above).
std::string UnixListingDate(std::int64_t utc, std::int64_t now);

}  // namespace transfer
