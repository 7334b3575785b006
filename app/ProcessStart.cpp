#include "app/ProcessStart.h"

#include <csignal>
#include <cstring>

#include "session/FtpUrl.h"

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> TakeArguments(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  for (int i = 1; i < argc; ++i)
    if (const auto password = session::UrlPasswordSpan(argv[i]))
      std::memset(argv[i] + password->Start, '*', password->Length);
  return arguments;
}
