/*
 * Finds or creates the program's temporary folder and returns its path in Windows form. The base
 * is XDG_RUNTIME_DIR, else XDG_CACHE_HOME, else ~/.cache. The folder inside it is created with
 * mode 0700 and used only if it is a folder owned by this user that others cannot reach. On
 * failure the reason goes to stderr and the result is 0.
 */
#include "platform/TempPath.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Paths.h"
#include "platform/StringBuffer.h"

namespace platform {
namespace {

// An unset or relative value gives an empty string, so BaseFolder tries the next choice.
std::string EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string BaseFolder() {
  std::string base = EnvFolder("XDG_RUNTIME_DIR");
  if (base.empty()) base = EnvFolder("XDG_CACHE_HOME");
  if (base.empty()) base = QDir::homePath().toStdString() + "/.cache";
  return base;
}

// Why the folder may not be used, or empty when it is private to this user.
std::string Refusal(const std::string& folder) {
  struct stat st;
  // lstat does not follow links, so a symbolic link in the folder's place is refused as not a
  // folder.
  if (::lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if (st.st_mode & 077) return "others may use it (its mode is not 0700)";
  return {};
}

}  // namespace

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
  const std::string base = BaseFolder();
  const std::string folder = JoinNative(base, "KavosFTP-tmp");
  // Missing folders above it are created private, as XDG asks of its folders.
  for (std::size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
    ::mkdir(base.substr(0, slash).c_str(), 0700);
  ::mkdir(base.c_str(), 0700);
  // A folder left by an earlier run is reused, and Refusal checks it next.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "Cannot create the temporary folder %s: %s\n", folder.c_str(), std::strerror(errno));
    return 0;
  }
  if (const std::string why = Refusal(folder); !why.empty()) {
    std::fprintf(stderr, "The temporary folder %s is not used: %s\n", folder.c_str(), why.c_str());
    return 0;
  }
  std::string path = WindowsPath(folder);
  if (path.back() != '\\') path += '\\';
  return CopyToBuffer(path, buffer, bufferLength);
}

}  // namespace platform
