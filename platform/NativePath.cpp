/*
 * Keeps one resolver for the whole process, which starts as the drive table's translation.
 * ToNativePath calls whatever resolver is installed, and SetNativePathResolver swaps it and
 * returns the old one.
 */
#include "platform/NativePath.h"

#include <utility>

#include "platform/Paths.h"

namespace platform {
namespace {

// The drive table's translation (native paths pass unchanged).
std::string ThroughDriveTable(const std::string& path) { return NativePath(path).value_or(std::string()); }

NativePathResolver& Resolver() {
  static NativePathResolver resolver = ThroughDriveTable;
  return resolver;
}

}  // namespace

NativePathResolver SetNativePathResolver(NativePathResolver resolver) {
  // An empty resolver installs the drive table's translation again, so Resolver() is never left
  // empty.
  return std::exchange(Resolver(), resolver ? std::move(resolver) : ThroughDriveTable);
}

std::string ToNativePath(const std::string& path) { return Resolver()(path); }

}  // namespace platform
