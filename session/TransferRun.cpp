#include "session/TransferRun.h"

namespace session {

void TransferRun::StartFile(int left) {
  ++number_;
  left_ = left;
}

void TransferRun::Count(FileOutcome outcome, const std::string& name, const std::string& reason) {
  if (outcome == FileOutcome::Transferred) ++transferred_;
  if (outcome == FileOutcome::Skipped) ++skipped_;
  if (outcome == FileOutcome::Failed) failures_.push_back(name + " (" + reason + ")");
}

std::vector<std::string> TransferRun::Summary() const {
  std::string counts = "Files transferred: " + std::to_string(transferred_) + ", skipped: " + std::to_string(skipped_) +
                       ", failed: " + std::to_string(failures_.size());
  if (notStarted_ > 0) counts += ", not started: " + std::to_string(notStarted_);
  std::vector<std::string> lines{counts};
  for (const std::string& failure : failures_) lines.push_back("Failed: " + failure);
  return lines;
}

}  // namespace session
