#pragma once
// Local paths reach the shell, the icon lookups and the profile file either in
// the system's Windows form ("C:\DATA\x.txt") or as native paths. Every such
// path goes through this one hook on its way to the file system, so the drive
// table's translation can be plugged in at start-up.

#include <functional>
#include <string>

namespace platform {

// Turns a path into a native one; an empty result means it cannot be resolved.
using NativePathResolver = std::function<std::string(const std::string&)>;

// Installs the resolver and returns the previous one. By default native paths
// (starting with "/") pass unchanged and every other form is unresolvable.
NativePathResolver SetNativePathResolver(NativePathResolver resolver);

std::string ToNativePath(const std::string& path);

}  // namespace platform
