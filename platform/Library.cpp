#include "platform/Library.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/ProgramPaths.h"

namespace platform {
namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

HMODULE LoadLibraryA(const std::string& fileName) {
  if (fileName.find_first_of("/\\:") != fileName.npos) return nullptr;
  // Windows names ignore case; the library files are named in lower case.
  std::string stem = AsciiLower(fileName);
  if (stem.ends_with(".dll")) stem.resize(stem.size() - 4);
  if (stem.empty() || stem.find('.') != stem.npos) return nullptr;
  const std::string path = ProgramFolder() + "/lib" + stem + ".so";
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, const std::string& procName) {
  if (!module) return nullptr;
  void* symbol = ::dlsym(module, procName.c_str());
  // dlsym also searches the library's dependencies; keep only its own exports.
  link_map* own = nullptr;
  link_map* found = nullptr;
  Dl_info info;
  if (!symbol || ::dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
      !::dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) || found != own)
    return nullptr;
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) { return module && ::dlclose(module) == 0; }

}  // namespace platform
