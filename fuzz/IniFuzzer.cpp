// The INI reader and writer on any profile file: a file of arbitrary bytes is
// read, then one value is written or one section erased. What must hold: a
// value that can be stored reads back as written (up to the reader's longest
// value), a write changes one run of at most three lines and an erase only
// removes lines, and no other entry reads differently afterwards.

#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "platform/Ini.h"
#include "platform/NativePath.h"

using namespace platform;

namespace {

std::string fileName;

void WriteFile(const std::string& text) { std::ofstream(fileName, std::ios::binary | std::ios::trunc) << text; }

std::string ReadFile() {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Lines as the reader sees them: a final line feed ends the last line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The lines that differ between before and after, between their common start
// and common end: how many were taken out and how many put in.
std::pair<std::size_t, std::size_t> ChangedRun(const std::vector<std::string_view>& before,
                                               const std::vector<std::string_view>& after) {
  std::size_t front = 0, back = 0;
  while (front < before.size() && front < after.size() && before[front] == after[front]) ++front;
  while (back < before.size() - front && back < after.size() - front &&
         before[before.size() - 1 - back] == after[after.size() - 1 - back])
    ++back;
  return {before.size() - front - back, after.size() - front - back};
}

bool IsSubsequence(const std::vector<std::string_view>& part, const std::vector<std::string_view>& whole) {
  auto at = whole.begin();
  for (const auto line : part) {
    at = std::find(at, whole.end(), line);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

bool Storable(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos; }

bool StorableKey(std::string_view key) {
  const std::size_t first = key.find_first_not_of(" \t\v\f");
  return Storable(key) && first != key.npos && key.find('=') == key.npos &&
         std::string_view("[;#").find(key[first]) == std::string_view::npos;
}

// A default that no stored value can equal.
const std::string kMissing("\n<missing>", 10);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static QTemporaryDir dir;
  fileName = (dir.path() + "/profile.ini").toStdString();
  SetNativePathResolver([](const std::string& path) { return path; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool erase = in.ConsumeIntegralInRange(0, 3) == 0;
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  std::string value = in.ConsumeRandomLengthString(200);
  if (in.ConsumeBool()) value.append(in.ConsumeIntegralInRange<std::size_t>(1800, 2200), 'v');
  const std::string otherSection = in.ConsumeRandomLengthString(40);
  const std::string otherKey = in.ConsumeRandomLengthString(40);
  const std::string before = in.ConsumeRemainingBytesAsString();
  WriteFile(before);

  const std::string otherBefore = GetPrivateProfileStringA(otherSection, otherKey, kMissing, fileName);
  FUZZ_CHECK(otherBefore.size() <= kProfileStringLimit, "a value longer than the reader's limit");
  FUZZ_CHECK(otherBefore == kMissing || otherBefore.find('\n') == std::string::npos, "a value with a line feed");

  if (erase) {
    FUZZ_CHECK(EraseProfileSection(section, fileName), "an erase of a readable file failed");
    const std::string after = ReadFile();
    FUZZ_CHECK(IsSubsequence(Lines(after), Lines(before)), "an erase changed or added lines");
    FUZZ_CHECK(GetPrivateProfileStringA(section, key, kMissing, fileName) == kMissing,
               "a key of an erased section still reads");
    const std::string otherAfter = GetPrivateProfileStringA(otherSection, otherKey, kMissing, fileName);
    FUZZ_CHECK(otherAfter == otherBefore || otherAfter == kMissing, "an erase changed a value it kept");
    return 0;
  }

  const bool written = WritePrivateProfileStringA(section, key, value, fileName);
  FUZZ_CHECK(written == (Storable(section) && Storable(value) && StorableKey(key)),
             "a write refused what can be stored, or stored what cannot");
  const std::string after = ReadFile();
  if (!written) {
    FUZZ_CHECK(after == before, "a refused write changed the file");
    return 0;
  }
  const auto [removed, added] = ChangedRun(Lines(before), Lines(after));
  FUZZ_CHECK(removed <= 1 && added <= 3, "a write changed more than the lines of its entry");
  FUZZ_CHECK(GetPrivateProfileStringA(section, key, kMissing, fileName) == value.substr(0, kProfileStringLimit),
             "a written value reads back otherwise");
  const std::string otherAfter = GetPrivateProfileStringA(otherSection, otherKey, kMissing, fileName);
  FUZZ_CHECK(otherAfter == otherBefore || otherAfter == value.substr(0, kProfileStringLimit),
             "a write changed another entry");
  return 0;
}
