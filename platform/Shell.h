#pragma once
// Opening documents, folders and addresses with the desktop's handler, and
// starting programs. The launching itself goes through the installed shell:
// the desktop's in the program, a recording one in tests. Local paths may be in
// Windows or native form (they go through ToNativePath).

#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a document, folder (file: URL) or address with its handler.
  virtual bool Open(const QUrl& url) = 0;
  // Starts a program (a native path, or a bare name looked up on the PATH).
  virtual bool Run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Installs a shell (nullptr: the desktop's, the default) and returns the previous one.
std::shared_ptr<Shell> SetShell(std::shared_ptr<Shell> shell);

constexpr int SW_SHOWNORMAL = 1;

// Opens file, an existing local document or folder or an address ("http:\\host"
// and "ftp:\\host" are read as "http://host" and "ftp://host"; "mailto:" works),
// with the verb "open" or the default verb (empty). Owner and show state are
// accepted for the callers' sake; documents take no parameters or directory.
// True when the handler was started.
bool ShellExecuteA(HWND owner, const std::string& operation, const std::string& file, const std::string& parameters,
                   const std::string& directory, int showCmd);

// Starts a program from a command line: the program in double quotes, or else
// the longest part before a blank that names an existing file, or else the
// first word; the rest are its arguments. The show state is accepted for the
// callers' sake. True when the program was started.
bool WinExec(const std::string& commandLine, UINT showCmd);

}  // namespace platform
