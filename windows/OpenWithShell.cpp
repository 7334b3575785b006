// Opening a local file with its program: a program is started, anything else
// opened by the desktop's handler for its type.

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "session/LocalNames.h"
#include "windows/LoginForm.h"

namespace {

// The longest path the shell takes.
constexpr std::size_t kLongestShellPath = 1023;

}  // namespace

void TForm1::OpenWithShell(const std::string& path) {
  if (path.size() > kLongestShellPath) {
    platform::ShowMessage("Cannot open a file whose path is longer than 1023 characters.");
    return;
  }
  if (platform::AnsiLowerCase(session::FileExtension(path)) == ".exe")
    platform::WinExec("\"" + path + "\"", platform::SW_SHOWNORMAL);
  else
    platform::ShellExecuteA(0, "open", path, "", "", platform::SW_SHOWNORMAL);
}
