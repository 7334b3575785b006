#pragma once
// Local paths reach the shell, the icon lookups and the profile file either in
// the system's Windows form ("C:\DATA\x.txt") or as native paths. Every such
// path goes through this one hook on its way to the file system; by default it
// is the drive table's translation (platform/Paths.h), and tests may replace it.

#include <functional>
#include <string>

namespace platform {

// Turns a path into a native one; an empty result means it cannot be resolved.
using NativePathResolver = std::function<std::string(const std::string&)>;

// Installs the resolver and returns the previous one; an empty one restores the drive table's.
NativePathResolver SetNativePathResolver(NativePathResolver resolver);

std::string ToNativePath(const std::string& path);

}  // namespace platform
