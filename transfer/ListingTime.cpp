#include "transfer/ListingTime.h"

#include <cstdio>
#include <ctime>

namespace transfer {

namespace {

constexpr std::int64_t kDay = 86400;
// How far a listed time may lie ahead of now: a server's clock a little
// ahead of ours, or read in a zone up to 14 hours east of UTC.
constexpr std::int64_t kGrace = kDay;
// ls's six months: half of the mean Gregorian year.
constexpr std::int64_t kSixMonths = 31556952 / 2;

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to a date (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year;
  int month, day, hour, minute;
};

// The inverse of CivilSeconds, to the minute (civil_from_days).
Civil FromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / kDay, rest = seconds % kDay;
  if (rest < 0) rest += kDay, --days;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  return {yearOfEra + era * 400 + (month <= 2), month, day, static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60)};
}

// What the local clock read at the moment utc, in the same count.
std::int64_t LocalSeconds(std::int64_t utc) {
  const std::time_t moment = static_cast<std::time_t>(utc);
  std::tm parts{};
  return localtime_r(&moment, &parts) ? utc + parts.tm_gmtoff : utc;
}

}  // namespace

std::int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second;
}

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap);
}

int YearOfUndated(int month, int day, int hour, int minute, std::int64_t now) {
  // The latest such date up to the limit.
  const std::int64_t limit = now + kGrace;
  const int year = static_cast<int>(FromSeconds(limit).year);
  return CivilSeconds(year, month, day, hour, minute) > limit ? year - 1 : year;
}

std::string UnixListingDate(std::int64_t utc, std::int64_t now) {
  const Civil local = FromSeconds(LocalSeconds(utc));
  char text[48];
  if (utc > now - kSixMonths && utc <= now + kGrace)
    std::snprintf(text, sizeof text, "%s %2d %02d:%02d", kMonthNames[local.month - 1], local.day, local.hour,
                  local.minute);
  else
    std::snprintf(text, sizeof text, "%s %2d  %04lld", kMonthNames[local.month - 1], local.day,
                  static_cast<long long>(local.year));
  return text;
}

}  // namespace transfer
