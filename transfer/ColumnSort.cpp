/*
 * Turns the Size and Modified texts of file lists into sort keys. ListedTime splits a date into
 * blank-separated words and picks a reader by their count: three words go to the Unix reader, two
 * to the DOS reader. Both readers build month, day, year and clock from the small number, month
 * and clock parsers, then end in Moment, which counts seconds since 1970-01-01 from the fields
 * alone, with no zone. LocalClockMoment counts a local QDateTime the same way so both lists
 * compare alike.
 */
#include "transfer/ColumnSort.h"

#include <QDateTime>

#include <array>
#include <charconv>
#include <chrono>
#include <algorithm>

namespace transfer {

namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 24 * 60 * 60;

// A date has two or three words; a fourth one makes it none.
using Words = std::array<std::string_view, 4>;

// The blank-separated words of the text, up to four; returns their number.
std::size_t SplitWords(std::string_view text, Words& words) {
  std::size_t count = 0;
  // Stops after a fourth word, and ListedTime refuses a count of four, so any text of four or more
  // words is no date.
  for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos && count < words.size();
       at = text.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words[count++] = text.substr(at, end - at);
    at = end;
  }
  return count;
}

// The whole text as a number of at most digits decimal digits.
std::optional<int> Number(std::string_view text, std::size_t digits) {
  int value = 0;
  // from_chars would accept a leading minus, so it is refused here; the length cap also bounds the
  // value, to 9999 at four digits.
  if (text.empty() || text.size() > digits || text[0] == '-') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A trailing non-digit, as in "12a", leaves end short of the text's end and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<unsigned> Month(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() != 3) return std::nullopt;
  char lower[3];
  for (std::size_t i = 0; i < 3; ++i)
    lower[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
  for (unsigned m = 0; m < kMonths.size(); ++m)
    if (kMonths[m] == std::string_view(lower, 3)) return m + 1;
  return std::nullopt;
}

// Seconds into the day of "H:MM" or "HH:MM", with "AM" or "PM" after it where twelveHour allows.
std::optional<int> Clock(std::string_view text, bool twelveHour) {
  std::optional<int> shift;
  // The length check keeps a bare "AM" from being stripped to nothing.
  if (twelveHour && text.size() > 2) {
    const std::string_view suffix = text.substr(text.size() - 2);
    if (suffix == "AM" || suffix == "am") shift = 0;
    if (suffix == "PM" || suffix == "pm") shift = 12;
    if (shift) text.remove_suffix(2);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<int> hour = Number(text.substr(0, colon), 2);
  const std::optional<int> minute = Number(text.substr(colon + 1), 2);
  // Exactly two minute digits: "12:5" and "12:345" both fail.
  if (!hour || !minute || text.size() - colon != 3 || *minute > 59) return std::nullopt;
  if (shift) {
    if (*hour < 1 || *hour > 12) return std::nullopt;
    // Maps 12AM to 0, 12PM to 12 and 1PM to 13.
    hour = *hour % 12 + *shift;
  }
  if (*hour > 23) return std::nullopt;
  return *hour * 3600 + *minute * 60;
}

std::optional<std::int64_t> Moment(int y, unsigned m, unsigned d, int secondsIntoDay) {
  const year_month_day date{year{y}, month{m}, day{d}};
  if (!date.ok()) return std::nullopt;
  // Days since the epoch times a day's seconds, plus the clock: 1970-01-02 at 12:00 gives 1 *
  // 86400 + 43200 = 129600.
  return sys_days{date}.time_since_epoch().count() * kDay + secondsIntoDay;
}

// "Mar 14 12:30" or "Mar 14 1999".
std::optional<std::int64_t> UnixDate(const Words& words, std::int64_t now) {
  const std::optional<unsigned> m = Month(words[0]);
  const std::optional<int> d = Number(words[1], 2);
  if (!m || !d) return std::nullopt;
  const auto dayOfMonth = static_cast<unsigned>(*d);
  // A four-digit third word is a year at midnight. Shorter digits have no colon, so Clock then
  // refuses them.
  if (const std::optional<int> y = Number(words[2], 4); y && words[2].size() == 4) return Moment(*y, *m, dayOfMonth, 0);
  const std::optional<int> clock = Clock(words[2], false);
  if (!clock) return std::nullopt;
  const int thisYear = static_cast<int>(year_month_day{floor<days>(sys_seconds{seconds{now}})}.year());
  const std::optional<std::int64_t> recent = Moment(thisYear, *m, dayOfMonth, *clock);
  // If now is in January 2024, "Dec 31 10:00" this year lies ahead, so it falls back to 2023. The
  // extra day lets a server's clock run ahead. An invalid date this year, such as Feb 29, also
  // falls back.
  if (recent && *recent <= now + kDay) return recent;
  return Moment(thisYear - 1, *m, dayOfMonth, *clock);
}

// "03-14-99 12:30PM" or "03-14-1999 12:30"; two-digit years from 70 are the 1900s.
std::optional<std::int64_t> DosDate(const Words& words) {
  const std::string_view date = words[0];
  if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-') return std::nullopt;
  const std::optional<int> m = Number(date.substr(0, 2), 2);
  const std::optional<int> d = Number(date.substr(3, 2), 2);
  std::optional<int> y = Number(date.substr(6), 4);
  const std::optional<int> clock = Clock(words[1], true);
  if (!m || !d || !y || !clock) return std::nullopt;
  // "99" gives 1999, "05" gives 2005.
  if (date.size() == 8) *y += *y >= 70 ? 1900 : 2000;
  return Moment(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d), *clock);
}

}  // namespace

std::optional<std::uint64_t> SizeKey(std::string_view size) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
  // For an unsigned target, from_chars refuses a sign and a value that overflows.
  if (size.empty() || error != std::errc() || end != size.data() + size.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ListedTime(std::string_view date, std::int64_t now) {
  Words words;
  const std::size_t count = SplitWords(date, words);
  if (count == 3) return UnixDate(words, now);
  if (count == 2) return DosDate(words);
  return std::nullopt;
}

std::int64_t LocalClockMoment(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  // Reads the local clock's fields as UTC, so 14:30 local counts as 14:30 that day, like a
  // server's zone-less moments.
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

}  // namespace transfer
