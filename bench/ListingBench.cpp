// Scenario listing-100k: a listing of 100,000 lines as a server sends it (Unix
// layout, CR LF), read the two ways the program reads it, and the same
// entries as MLSD lines:
//   parse  split into lines and each line of 20 characters or more parsed;
//   parse MLSD  split into lines and each line read for its facts and name;
//   fill   the listing file loaded into the shown transfer window's remote tree
//          and list (offscreen), as after a folder change: read, split, parse,
//          the views filled, laid out and painted; once into a new folder node,
//          and once more into the node that already shows every folder (a
//          folder listed again, whose old list goes first); for the LIST
//          listing and for the MLSD one.
//
//   kavo_listing_bench [LINES] [RUNS]      (defaults: 100000 lines, 9 runs)
//
// Prints the median and the fastest run of each, and for the fill the peak
// memory of the whole step (file read, lines, entries and the views' items)
// per entry. Exits with 1 when a line that was generated as an entry does not
// come back as one.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/SessionState.h"
#include "transfer/ListingParser.h"
#include "transfer/MlsdParser.h"
#include "windows/Katalogstyrning.h"
#include "windows/Transferunit.h"

#include <ctime>

namespace {

constexpr int kFolderEvery = 10;  // one line in ten lists a folder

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
    switch (i % kFolderEvery) {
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

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when missing.
long long StatusBytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long long kib = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') kib = std::atoll(line + length + 1);
  std::fclose(status);
  return kib * 1024;
}

// The memory a step holds at its peak beyond what was held before it.
class PeakMemory {
 public:
  PeakMemory() {
    // Freed memory goes back to the system, and the peak so far is forgotten.
    malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", refs);
      std::fclose(refs);
    }
    before_ = StatusBytes("VmRSS");
  }
  long long Bytes() const { return StatusBytes("VmHWM") - before_; }

 private:
  long long before_ = 0;
};

// The same entries as MLSD lines, facts as proftpd sends them.
std::string MakeMlsdListing(int lines) {
  std::string text = "modify=20240314123000;perm=flcdmpe;type=cdir;unique=FE00U1;UNIX.group=1000;UNIX.mode=0755;"
                     "UNIX.owner=1000; .\r\n";
  char line[320];
  for (int i = 0; i < lines; ++i) {
    const int month = 1 + i % 12, day = 1 + i % 28;
    const std::string name = "entry " + std::to_string(i) + std::string(i % 40, 'x');
    const char* type = i % kFolderEvery == 0 ? "dir" : i % kFolderEvery == 1 ? "OS.unix=symlink" : "file";
    std::snprintf(line, sizeof line,
                  "modify=%04d%02d%02d%02d%02d00;perm=adfr;size=%d;type=%s;unique=FE00U%X;UNIX.group=1000;"
                  "UNIX.mode=0644;UNIX.owner=1000; %s%s\r\n",
                  i % kFolderEvery == 0 ? 2019 : 2024, month, day, i % 24, i % 60, i * 37, type, i, name.c_str(),
                  i % kFolderEvery > 1 ? ".dat" : "");
    text += line;
  }
  return text;
}

struct Figures {
  std::vector<double> seconds;
  std::vector<long long> peakBytes;
  void Report(const char* what, int lines) {
    std::sort(seconds.begin(), seconds.end());
    std::printf("listing-%dk %s: median %.1f ms, fastest %.1f ms, %zu runs", lines / 1000, what,
                seconds[seconds.size() / 2] * 1000, seconds.front() * 1000, seconds.size());
    if (!peakBytes.empty()) {
      std::sort(peakBytes.begin(), peakBytes.end());
      const long long median = peakBytes[peakBytes.size() / 2];
      std::printf("; peak memory %.1f MiB, %lld bytes per entry", median / 1048576.0, median / lines);
    }
    std::printf("\n");
  }
};

// Runs step and adds its time, and its peak memory where asked; false when check fails afterwards.
bool Time(Figures& figures, const std::function<void()>& step, const std::function<bool()>& check,
          bool measureMemory = false) {
  const PeakMemory memory;
  const auto start = std::chrono::steady_clock::now();
  step();
  figures.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (measureMemory) figures.peakBytes.push_back(memory.Bytes());
  return check();
}

int Failed(const char* what, int got, int wanted) {
  std::fprintf(stderr, "FAILED: %s: %d of %d entries\n", what, got, wanted);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  if (lines <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: kavo_listing_bench [LINES] [RUNS]\n");
    return 2;
  }
  // The window offscreen, its temporary folder in a folder of its own.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QApplication app(argc, argv);
  session::SessionState state;
  TTransferForm form(state);
  form.show();

  const std::string listing = MakeListing(lines), mlsd = MakeMlsdListing(lines);
  std::printf("listing-%dk: %d lines, %.1f MiB; as MLSD %.1f MiB\n", lines / 1000, lines, listing.size() / 1048576.0,
              mlsd.size() / 1048576.0);
  const std::int64_t now = std::time(nullptr);
  int folders = 0;  // in the tree; files and links go to the list
  for (int i = 0; i < lines; ++i) folders += i % kFolderEvery == 0;
  const int files = lines - folders;

  Figures parse, parseMlsd, fill, refill;
  for (int run = 0; run < runs; ++run) {
    int entries = 0;
    if (!Time(
            parse,
            [&] {
              for (const std::string_view line : transfer::SplitListingLines(listing))
                if (line.size() >= 20 && transfer::ParseListingLine(line, now)) ++entries;
            },
            [&] { return entries == lines; }))
      return Failed("parse", entries, lines);
    entries = 0;
    if (!Time(
            parseMlsd,
            [&] {
              for (const std::string_view line : transfer::SplitListingLines(mlsd))
                if (transfer::ParseMlsdLine(line, now)) ++entries;
            },
            [&] { return entries == lines; }))
      return Failed("parse MLSD", entries, lines);
  }

  // The listing file written, then loaded as after a folder change: into a
  // new node, and once more into the node that shows every folder already.
  const auto fillBoth = [&](const std::string& text, bool asMlsd, Figures& first, Figures& again) {
    QFile file(QString::fromStdString(runtime.filePath("KavosFTP-tmp/").toStdString() + kListingFileName));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
      return Failed("the listing file cannot be written", 0, lines);
    file.close();
    state.ListingMlsd = asMlsd;
    const auto shown = [&] { return form.RemoteListView->topLevelItemCount() + state.RemoteRoot->childCount(); };
    for (int run = 0; run < runs; ++run) {
      form.ClearRemoteViews();
      state.RemoteRoot = new QTreeWidgetItem(form.RemoteTreeView, {"host"});
      state.RemoteRoot->setExpanded(true);
      QCoreApplication::processEvents();
      const auto load = [&] {
        LoadListingFile(form, state.RemoteRoot);
        QCoreApplication::processEvents();  // layout and paint
      };
      if (!Time(first, load, [&] { return shown() == files + folders; }, true))
        return Failed("fill", shown(), files + folders);
      if (!Time(again, load, [&] { return shown() == files + folders; }))
        return Failed("fill again", shown(), files + folders);
    }
    return 0;
  };
  Figures fillMlsd, refillMlsd;
  if (const int failed = fillBoth(listing, false, fill, refill)) return failed;
  if (const int failed = fillBoth(mlsd, true, fillMlsd, refillMlsd)) return failed;
  parse.Report("parse", lines);
  parseMlsd.Report("parse MLSD", lines);
  fill.Report("parse and fill", lines);
  refill.Report("parse and fill again", lines);
  fillMlsd.Report("MLSD parse and fill", lines);
  refillMlsd.Report("MLSD parse and fill again", lines);
  return 0;
}
