// What the lists' Size and Modified columns sort by: sizes as numbers of
// bytes, and this computer's times on the clock that listed dates are read on.

#include <QDateTime>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "tests/support/ScopedEnv.h"
#include "transfer/ListingTime.h"
#include "windows/ColumnSort.h"

using transfer::SizeKey;

TEST(ColumnSort, SizesAreNumbersOfBytes) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> key;
  } cases[] = {{"0", 0},
               {"1234", 1234},
               {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
               {"2k", 2048},
               {"33.5K", 34304},
               {"1.25M", 1310720},
               {"2G", 2147483648},
               {"18446744073709551615G", std::nullopt},
               {"18446744073709551616", std::nullopt},
               {"", std::nullopt},
               {"4,   1", std::nullopt},
               {"12kB", std::nullopt},
               {"1.k", std::nullopt},
               {"1.5", std::nullopt},
               {"12x", std::nullopt},
               {"-1", std::nullopt},
               {" 12", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SizeKey(c.text), c.key) << c.text;
}

TEST(ColumnSort, ALocalTimeIsTheMomentItsClockShows) {
  // In a zone nine hours east: a listed "Mar 14 12:30" of 2024 and a local
  // file written then compare equal.
  const testsupport::ScopedEnv zone("TZ", "UTC-9");
  const QDateTime written = QDateTime(QDate(2024, 3, 14), QTime(3, 30), Qt::UTC);
  EXPECT_EQ(transfer::LocalClockMoment(written), transfer::CivilSeconds(2024, 3, 14, 12, 30));
  EXPECT_EQ(transfer::LocalClockMoment(written.toLocalTime()), transfer::CivilSeconds(2024, 3, 14, 12, 30));
}
