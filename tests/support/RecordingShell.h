#pragma once
// A shell for tests: records what would be opened or started and launches nothing.

#include <ostream>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace testsupport {

class RecordingShell : public platform::Shell {
 public:
  struct Launch {
    enum class Kind { Open, Run } kind;
    std::string target;  // the URL opened, or the program started
    std::vector<std::string> arguments;
    bool operator==(const Launch&) const = default;
  };

  const std::vector<Launch>& Launches() const { return launches_; }
  // What Open and Run answer (true by default).
  void SetResult(bool started) { result_ = started; }
  // Forgets the launches and answers true again.
  void Clear();

  bool Open(const QUrl& url) override;
  bool Run(const std::string& program, const std::vector<std::string>& arguments) override;

 private:
  std::vector<Launch> launches_;
  bool result_ = true;
};

std::ostream& operator<<(std::ostream& out, const RecordingShell::Launch& launch);

}  // namespace testsupport
