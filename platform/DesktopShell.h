#pragma once
// The shell of the running program: the desktop's handlers and detached processes.

#include "platform/Shell.h"

namespace platform {

class DesktopShell : public Shell {
 public:
  bool Open(const QUrl& url) override;
  bool Run(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace platform
