// Scenario listing-100k, the parse half: a listing of 100,000 lines as a
// server sends it (Unix layout, CR LF), split into lines and each line of 20
// characters or more parsed, as the remote list does when it loads a folder.
//
//   kavo_listing_bench [LINES] [RUNS]      (defaults: 100000 lines, 9 runs)
//
// Prints the median and the fastest run. Exits with 1 when a line that was
// generated as an entry does not come back as one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/ListingParser.h"

namespace {

// Files, folders and links with names of varied length, some with blanks.
std::string MakeListing(int lines) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text = "total " + std::to_string(lines * 4) + "\r\n";
  char line[256];
  for (int i = 0; i < lines; ++i) {
    const char* month = kMonths[i % 12];
    const int day = 1 + i % 28;
    const std::string name = "entry " + std::to_string(i) + std::string(i % 40, 'x');
    switch (i % 10) {
      case 0:
        std::snprintf(line, sizeof line, "drwxr-xr-x    2 1000     1000         4096 %s %2d  2019 %s\r\n", month, day,
                      name.c_str());
        break;
      case 1:
        std::snprintf(line, sizeof line, "lrwxrwxrwx    1 1000     1000           11 %s %2d 12:30 %s -> target\r\n",
                      month, day, name.c_str());
        break;
      default:
        std::snprintf(line, sizeof line, "-rw-r--r--    1 1000     1000     %8d %s %2d %02d:%02d %s.dat\r\n",
                      i * 37, month, day, i % 24, i % 60, name.c_str());
    }
    text += line;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  if (lines <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: kavo_listing_bench [LINES] [RUNS]\n");
    return 2;
  }
  const std::string listing = MakeListing(lines);
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    int entries = 0;
    for (const std::string_view line : transfer::SplitListingLines(listing))
      if (line.size() >= 20 && transfer::ParseListingLine(line)) ++entries;
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (entries != lines) {
      std::fprintf(stderr, "FAILED: %d of %d lines gave entries\n", entries, lines);
      return 1;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("listing-%dk parse: %d lines (%.1f MiB), median %.1f ms, fastest %.1f ms, %d runs\n", lines / 1000,
              lines, listing.size() / 1048576.0, seconds[seconds.size() / 2] * 1000, seconds.front() * 1000, runs);
  return 0;
}
