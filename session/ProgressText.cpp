/*
 * Builds the progress bar's text from byte counts, an optional speed and a file's place in a run,
 * and limits how often that text is produced. ProgressText joins the parts with commas, formatting
 * sizes with ByteText and times with DurationText. ProgressFigures::Due keeps the first event of a
 * file's transfer, for an average speed, and the tick of the last text shown, for the half-second
 * limit.
 */
#include "session/ProgressText.h"

#include <cstdio>

#include "session/TransferProgress.h"

namespace session {

namespace {

constexpr std::uint32_t kTextPeriodMs = 500;

// "0:07", "12:34", "1:02:03".
std::string DurationText(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string ByteText(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // Each pass divides by 1024 and moves one unit up, stopping at TiB. For example, 1,500,000 bytes
  // gives 1464.8 KiB, then 1.43 MiB, shown as "1.4 MiB".
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string ProgressText(std::int64_t count, std::int64_t size, std::optional<std::int64_t> bytesPerSecond, int file,
                         int files) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (size > 0) {
    add(std::to_string(ProgressPercent(count, size)) + " %");
    add(ByteText(count) + " of " + ByteText(size));
  } else {
    add(ByteText(count));
  }
  if (bytesPerSecond) {
    add(ByteText(*bytesPerSecond) + "/s");
    // The seconds left are rounded up. For example, 1000 bytes left at 300 B/s gives (1000 + 299)
    // / 300 = 4, shown as "0:04".
    if (size > 0 && *bytesPerSecond > 0 && count < size)
      add(DurationText((size - count + *bytesPerSecond - 1) / *bytesPerSecond) + " left");
  }
  if (files > 1) add("file " + std::to_string(file) + " of " + std::to_string(files));
  return text;
}

std::optional<std::string> ProgressFigures::Due(std::int64_t count, std::int64_t size, int file, int files,
                                                std::uint32_t now) {
  if (!first_) first_ = Mark{count, now};
  // The unsigned subtraction still gives the right gap when the tick counter wraps past zero.
  if (shown_ && now - *shown_ < kTextPeriodMs) return std::nullopt;
  shown_ = now;
  const std::uint32_t elapsed = now - first_->tick;
  std::optional<std::int64_t> speed;
  // The speed is the average since the file's first event, so that first event itself (elapsed 0)
  // shows no speed.
  if (elapsed > 0) speed = (count - first_->count) * 1000 / elapsed;
  return ProgressText(count, size, speed, file, files);
}

}  // namespace session
