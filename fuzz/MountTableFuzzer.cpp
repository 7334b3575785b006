// The mount-table reader. The bytes build lines the way the kernel writes
// /proc/self/mountinfo (any bytes in names, blanks, tabs, line feeds and
// backslashes escaped), which must be read back as built; the raw bytes are
// read as a table too. The drives made of either must have distinct letters
// from C: to Z:, C: being "/", distinct roots that are mount points, and a
// mount that had a letter before keeps it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "platform/MountTable.h"

using namespace platform;

namespace {

// The kernel's escaping of a name in the mount table.
std::string Escaped(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
      out += octal;
    } else {
      out += c;
    }
  }
  return out;
}

// A name of any bytes but NUL, which no path or file system name holds.
std::string Name(FuzzedDataProvider& in, const char* fallback) {
  std::string name = in.ConsumeRandomLengthString(30);
  std::erase(name, '\0');
  return name.empty() ? fallback : name;
}

std::string Number(FuzzedDataProvider& in) { return std::to_string(in.ConsumeIntegral<std::uint16_t>()); }

std::string BuiltTable(FuzzedDataProvider& in, std::vector<MountEntry>& built) {
  std::string text;
  const int count = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < count; ++i) {
    MountEntry mount;
    mount.device = Number(in) + ":" + Number(in);
    mount.mountPoint = in.ConsumeBool() ? "/" + Name(in, "m") : "/";
    mount.fsType = Name(in, "ext4");
    mount.source = in.ConsumeBool() ? Name(in, "none") : "";  // a source can be empty
    text += Number(in) + " " + Number(in) + " " + mount.device + " " + Escaped(Name(in, "/")) + " " +
            Escaped(mount.mountPoint) + " rw,relatime";
    for (int optional = in.ConsumeIntegralInRange(0, 3); optional > 0; --optional) text += " shared:" + Number(in);
    text += " - " + Escaped(mount.fsType) + " " + Escaped(mount.source) + " rw\n";
    built.push_back(mount);
  }
  return text;
}

bool SameEntries(const std::vector<MountEntry>& a, const std::vector<MountEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MountEntry& x, const MountEntry& y) {
    return x.device == y.device && x.mountPoint == y.mountPoint && x.fsType == y.fsType && x.source == y.source;
  });
}

void CheckDrives(const std::vector<Drive>& drives, const std::vector<MountEntry>& mounts,
                 const std::vector<Drive>& previous) {
  FUZZ_CHECK(!drives.empty() && drives[0].letter == 'C' && drives[0].root == "/", "C: is not the root folder");
  std::set<std::string> roots;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const Drive& d = drives[i];
    FUZZ_CHECK(d.letter >= 'C' && d.letter <= 'Z' && (i == 0 || d.letter > drives[i - 1].letter),
               "drive letters out of order, repeated or beyond Z:");
    FUZZ_CHECK(roots.insert(d.root).second, "two drives for one folder");
    if (i == 0) continue;
    FUZZ_CHECK(std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& m) { return m.mountPoint == d.root; }),
               "a drive for a folder that is no mount point");
    for (const Drive& old : previous)
      if (old.root == d.root && old.letter != 'C') FUZZ_CHECK(old.letter == d.letter, "a mount lost its letter");
  }
}

void CheckTable(const std::vector<MountEntry>& mounts, const std::vector<Drive>& previous) {
  CheckDrives(DefaultDrives(mounts, previous), mounts, previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const auto rawMounts = ParseMountInfo(raw);
  FUZZ_CHECK(rawMounts.size() <= static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\n')) + 1,
             "more mounts than lines");
  for (const MountEntry& m : rawMounts) FUZZ_CHECK(!m.device.empty() && !m.mountPoint.empty(), "an empty field");

  FuzzedDataProvider in(data, size);
  std::vector<MountEntry> first, second;
  const std::string firstText = BuiltTable(in, first);
  FUZZ_CHECK(SameEntries(ParseMountInfo(firstText), first), "a mount table read otherwise than the kernel wrote it");
  const std::string secondText = BuiltTable(in, second);
  FUZZ_CHECK(SameEntries(ParseMountInfo(secondText), second), "a mount table read otherwise than the kernel wrote it");

  const auto before = DefaultDrives(first, {});
  CheckDrives(before, first, {});
  CheckTable(second, before);
  CheckTable(rawMounts, before);
  return 0;
}
