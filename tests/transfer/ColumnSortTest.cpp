// What the lists' Size and Modified columns sort by: sizes as numbers, dates
// as moments, a date without its year placed in this year or the last.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "transfer/ColumnSort.h"

using transfer::ListedTime;
using transfer::SizeKey;

namespace {

std::int64_t At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60;
}

}  // namespace

TEST(ColumnSort, SizesAreNumbersOnlyWhenTheyAreDigitsOnly) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> key;
  } cases[] = {{"0", 0},
               {"1234", 1234},
               {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
               {"18446744073709551616", std::nullopt},
               {"", std::nullopt},
               {"4,   1", std::nullopt},
               {"12k", std::nullopt},
               {"-1", std::nullopt},
               {" 12", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SizeKey(c.text), c.key) << c.text;
}

TEST(ColumnSort, ListedDatesBecomeMoments) {
  const std::int64_t now = At(2024, 3, 10, 12, 0);
  const struct {
    const char* date;
    std::optional<std::int64_t> moment;
  } cases[] = {
      {"Mar 14 1999", At(1999, 3, 14)},
      {"dec 31 2010", At(2010, 12, 31)},
      // Without a year: this year's, unless that lies in the future (a day's grace).
      {"Mar 10 11:00", At(2024, 3, 10, 11, 0)},
      {"Mar 11 08:00", At(2024, 3, 11, 8, 0)},
      {"Mar 12 12:00", At(2023, 3, 12, 12, 0)},
      {"Dec 31 23:59", At(2023, 12, 31, 23, 59)},
      {"Jan 1 00:00", At(2024, 1, 1)},
      {"Feb 29 10:00", At(2024, 2, 29, 10, 0)},
      // DOS listings, two-digit years from 70 in the 1900s.
      {"03-14-99 12:30PM", At(1999, 3, 14, 12, 30)},
      {"03-14-1999 12:30", At(1999, 3, 14, 12, 30)},
      {"01-02-05 12:00AM", At(2005, 1, 2)},
      {"12-31-69 11:59pm", At(2069, 12, 31, 23, 59)},
      // No date.
      {"", std::nullopt},
      {"Mar 14", std::nullopt},
      {"Foo 14 1999", std::nullopt},
      {"Mar 32 1999", std::nullopt},
      {"Feb 30 12:00", std::nullopt},
      {"Mar 14 12:60", std::nullopt},
      {"Mar 14 99", std::nullopt},
      {"13-01-99 12:00", std::nullopt},
      {"03-14-99 13:00PM", std::nullopt},
      {"03-14-99 24:00", std::nullopt},
      {"03/14/99 12:00", std::nullopt},
      {"1.1.2026  10:00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ListedTime(c.date, now), c.moment) << c.date;
  // A year without the 29th of February takes the last one's that had it.
  EXPECT_EQ(ListedTime("Feb 29 10:00", At(2025, 3, 10)), At(2024, 2, 29, 10, 0));
}
