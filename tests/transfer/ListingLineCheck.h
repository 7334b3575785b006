#pragma once
// Helpers for checking the listing readers line by line.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/ScopedEnv.h"
#include "transfer/ListingParser.h"
#include "transfer/MlsdParser.h"

// The moment the tests read their constructed lines at: 2026-06-13 12:00:00 UTC.
inline constexpr std::int64_t kListingNow = 1781352000;

// The readers run on a heap copy of exactly the line's bytes, with no
// terminator behind it, so that the ASan build sees any read past the line.
template <typename Reader>
std::optional<transfer::ListingEntry> ReadExactCopy(Reader read, std::string_view line, std::int64_t now) {
  const std::unique_ptr<char[]> bytes(new char[line.size()]);
  if (!line.empty()) std::memcpy(bytes.get(), line.data(), line.size());
  return read(std::string_view(bytes.get(), line.size()), now);
}

inline std::optional<transfer::ListingEntry> ParseExactCopy(std::string_view line, std::int64_t now = kListingNow) {
  return ReadExactCopy(transfer::ParseListingLine, line, now);
}

inline std::optional<transfer::ListingEntry> ParseMlsdExactCopy(std::string_view line,
                                                                std::int64_t now = kListingNow) {
  return ReadExactCopy(transfer::ParseMlsdLine, line, now);
}

// "2024-03-14 12:30:00" (UTC), or "-" for no time.
inline std::string TimeText(const std::optional<std::int64_t>& time) {
  if (!time) return "-";
  const std::time_t moment = *time;
  std::tm parts{};
  gmtime_r(&moment, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

inline const char* KindText(transfer::EntryKind kind) {
  return kind == transfer::EntryKind::Folder ? "dir" : kind == transfer::EntryKind::Link ? "link" : "file";
}

// One text for an entry or its absence, so that a failure shows every value.
inline std::string Describe(const std::optional<transfer::ListingEntry>& e) {
  if (!e) return "no entry";
  return std::string(KindText(e->kind)) + " name=[" + e->name + "] size=[" + e->size + "] date=[" + e->date +
         "] time=[" + TimeText(e->time) + "]";
}

// The local time zone for as long as the object lives (a POSIX TZ text).
class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* zone) : zone_(std::in_place, "TZ", zone) { tzset(); }
  ~LocalTimeZone() {
    zone_.reset();
    tzset();
  }
  LocalTimeZone(const LocalTimeZone&) = delete;
  LocalTimeZone& operator=(const LocalTimeZone&) = delete;

 private:
  std::optional<testsupport::ScopedEnv> zone_;
};
