// The progress bar's text: its figures, and that it changes at most twice a second.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "session/ProgressText.h"

using session::ByteText;
using session::ProgressFigures;
using session::ProgressText;

TEST(ProgressText, SaysWhatIsKnownOfTheTransfer) {
  // Sizes are binary: 1.0 MiB is 1048576 bytes.
  constexpr std::int64_t MiB = 1024 * 1024;
  const struct {
    std::int64_t count, size;
    std::optional<std::int64_t> speed;
    int file, files;
    std::string text;
  } cases[] = {
      {0, 0, std::nullopt, 0, 0, "0 B"},
      {512, 0, 100, 0, 0, "512 B, 100 B/s"},
      {MiB, 3 * MiB, MiB, 3, 12, "33 %, 1.0 MiB of 3.0 MiB, 1.0 MiB/s, 0:02 left, file 3 of 12"},
      {MiB, 3 * MiB, std::nullopt, 1, 1, "33 %, 1.0 MiB of 3.0 MiB"},
      {0, 3 * MiB, 0, 1, 2, "0 %, 0 B of 3.0 MiB, 0 B/s, file 1 of 2"},
      {1, 8000 * MiB, MiB, 0, 0, "0 %, 1 B of 7.8 GiB, 1.0 MiB/s, 2:13:20 left"},
      {2048, 2048, 4096, 2, 2, "100 %, 2.0 KiB of 2.0 KiB, 4.0 KiB/s, file 2 of 2"},
      {1536, 1000, 10, 0, 0, "100 %, 1.5 KiB of 1000 B, 10 B/s"},
  };
  // Size 0 means unknown, so only the count and speed show. Percent truncates, so 1 of 3 MiB shows
  // 33 %. Time left is the remaining size over the speed: 2 MiB at 1 MiB/s gives 0:02, and about
  // 8000 s gives 2:13:20. A missing or zero speed gives no time left, file 0 drops the file part,
  // and a count past the size shows 100 %.
  for (const auto& c : cases) EXPECT_EQ(ProgressText(c.count, c.size, c.speed, c.file, c.files), c.text);
  // Below 1024 whole bytes are shown; from there, one decimal in the largest binary unit reached.
  EXPECT_EQ(ByteText(1023), "1023 B");
  EXPECT_EQ(ByteText(1024), "1.0 KiB");
  EXPECT_EQ(ByteText(10 * 1024 + 512), "10.5 KiB");
  EXPECT_EQ(ByteText(3LL << 40), "3.0 TiB");
}

TEST(ProgressText, ChangesAtMostTwiceASecondAndCountsTheSpeedFromEachFilesStart) {
  ProgressFigures figures;
  const struct {
    const char* what;
    bool start;  // a file's transfer starts before this event
    std::int64_t count;
    std::uint32_t now;
    std::optional<std::string> text;
  } events[] = {
      {"the first event shows at once", true, 100, 1000, "10 %, 100 B of 1000 B, file 1 of 2"},
      {"too soon", false, 200, 1200, std::nullopt},
      {"half a second on", false, 600, 1500, "60 %, 600 B of 1000 B, 1000 B/s, 0:01 left, file 1 of 2"},
      {"the next file, too soon", true, 50, 1700, std::nullopt},
      {"its speed from its own first event", false, 300, 2000, "30 %, 300 B of 1000 B, 833 B/s, 0:01 left, file 1 of 2"},
  };
  // At 1500 the speed is (600 - 100) B over 500 ms, or 1000 B/s. The next file starts from 50 at
  // 1700, so at 2000 it is 250 B over 300 ms, or 833 B/s. The 700 B left at that speed take under
  // a second, which is shown as 0:01. The half second is timed from the last shown text at 1500,
  // not from Start.
  for (const auto& e : events) {
    SCOPED_TRACE(e.what);
    if (e.start) figures.Start();
    EXPECT_EQ(figures.Due(e.count, 1000, 1, 2, e.now), e.text);
  }
  // Half a second across the tick counter's wrap.
  ProgressFigures wrapping;
  // Unsigned tick arithmetic: from 0xFFFFFF00 to 0xF0 is 496 ms, too soon; to 0x110 is 528 ms, so
  // that text is due.
  EXPECT_TRUE(wrapping.Due(1, 0, 0, 0, 0xFFFFFF00u));
  EXPECT_FALSE(wrapping.Due(2, 0, 0, 0, 0xF0u));
  EXPECT_TRUE(wrapping.Due(3, 0, 0, 0, 0x110u));
}
