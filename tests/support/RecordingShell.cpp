/*
 * Records each Open or Run as a Launch and returns the answer set with SetResult.
 */
#include "tests/support/RecordingShell.h"

namespace testsupport {

void RecordingShell::Clear() {
  launches_.clear();
  result_ = true;
}

bool RecordingShell::Open(const QUrl& url) {
  launches_.push_back({Launch::Kind::Open, url.toString().toStdString(), {}});
  return result_;
}

bool RecordingShell::Run(const std::string& program, const std::vector<std::string>& arguments) {
  launches_.push_back({Launch::Kind::Run, program, arguments});
  return result_;
}

// For example, Run("tar", {"x", "a b"}) prints as: run tar [x] [a b]
std::ostream& operator<<(std::ostream& out, const RecordingShell::Launch& launch) {
  out << (launch.kind == RecordingShell::Launch::Kind::Open ? "open " : "run ") << launch.target;
  for (const auto& argument : launch.arguments) out << " [" << argument << "]";
  return out;
}

}  // namespace testsupport
