#pragma once
// The progress bar's text: the per cent, the bytes so far of the total, the
// speed, the time left, and the file's place in a run of several.

#include <cstdint>
#include <optional>
#include <string>

namespace session {

// "42 %, 1.2 MiB of 2.9 MiB, 3.4 MiB/s, 0:01 left, file 3 of 12". Without a
// size (0) only the bytes so far and the speed; without a speed (none yet)
// no speed and no time left; "file N of M" only for a run of more than one file.
std::string ProgressText(std::int64_t count, std::int64_t size, std::optional<std::int64_t> bytesPerSecond, int file,
                         int files);

// A byte count as people read it: "512 B", "10.0 KiB", "1.2 MiB", "3.0 GiB".
std::string ByteText(std::int64_t bytes);

// The figures of the transfers of one session, and when their text is due.
class ProgressFigures {
 public:
  // A file's transfer starts; its speed counts from its first progress event
  // (a resumed file's first part is no part of it).
  void Start() { first_.reset(); }
  // The text at this progress event, when one is due: never twice within
  // half a second, whichever file of a run it is about. Times are ticks (ms).
  std::optional<std::string> Due(std::int64_t count, std::int64_t size, int file, int files, std::uint32_t now);

 private:
  struct Mark {
    std::int64_t count;
    std::uint32_t tick;
  };
  std::optional<Mark> first_;
  std::optional<std::uint32_t> shown_;
};

}  // namespace session
