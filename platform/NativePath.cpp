#include "platform/NativePath.h"

#include <utility>

namespace platform {
namespace {

std::string NativeOnly(const std::string& path) { return path.starts_with('/') ? path : std::string(); }

NativePathResolver& Resolver() {
  static NativePathResolver resolver = NativeOnly;
  return resolver;
}

}  // namespace

NativePathResolver SetNativePathResolver(NativePathResolver resolver) {
  return std::exchange(Resolver(), resolver ? std::move(resolver) : NativeOnly);
}

std::string ToNativePath(const std::string& path) { return Resolver()(path); }

}  // namespace platform
