/*
 * Gives the Size and Modified columns their sort keys. SizeKey reads a leading integer, then an
 * optional fraction and a single binary unit letter. LocalClockMoment counts a QDateTime's local
 * clock fields as if they were UTC, matching the zone-less moments the listing reader gives.
 */
#include "windows/ColumnSort.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace transfer {

std::optional<std::uint64_t> SizeKey(std::string_view size) {
  const char* const end = size.data() + size.size();
  std::uint64_t whole = 0;
  const auto [afterWhole, error] = std::from_chars(size.data(), end, whole);
  // An empty text or a non-digit start gives none, as does a whole number beyond the range of
  // uint64.
  if (size.empty() || error != std::errc()) return std::nullopt;
  if (afterWhole == end) return whole;

  // A fraction, then one unit letter.
  std::string_view rest(afterWhole, static_cast<std::size_t>(end - afterWhole));
  double fraction = 0;
  if (rest.front() == '.') {
    double scale = 1;
    rest.remove_prefix(1);
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') return std::nullopt;
    for (; !rest.empty() && rest.front() >= '0' && rest.front() <= '9'; rest.remove_prefix(1))
      fraction += (rest.front() - '0') * (scale /= 10);
  }
  if (rest.size() != 1) return std::nullopt;
  double unit = 0;
  switch (rest.front()) {
    case 'k': case 'K': unit = 1024.0; break;
    case 'm': case 'M': unit = 1024.0 * 1024; break;
    case 'g': case 'G': unit = 1024.0 * 1024 * 1024; break;
    default: return std::nullopt;
  }
  const double bytes = std::round((static_cast<double>(whole) + fraction) * unit);
  // 2^64 and above cannot be converted, so they give none.
  if (bytes >= 18446744073709551616.0) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::int64_t LocalClockMoment(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  // The local fields are reread as UTC: 12:00 local at UTC+2 gives the count for 12:00 UTC, not
  // 10:00.
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

}  // namespace transfer
