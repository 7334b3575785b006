/*
 * Records every view call as one "<kind> <text>" string and answers reads from the public fields
 * the test set. Of and Dialogue then filter those records for assertions.
 */
#include "tests/support/RecordingSessionView.h"

#include <algorithm>

namespace testsupport {

// An event equal to kind gives an empty text. Kind "log" takes "log > USER" as "> USER" but not
// "login x", because a blank must follow the kind.
std::vector<std::string> RecordingSessionView::Of(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const std::string& event : Events)
    if (event == kind)
      texts.emplace_back();
    else if (event.starts_with(kind + " "))
      texts.push_back(event.substr(kind.size() + 1));
  return texts;
}

void RecordingSessionView::Log(const std::string& line) { Events.push_back("log " + line); }

void RecordingSessionView::ShowStatus(const std::string& text) { Events.push_back("status " + text); }

void RecordingSessionView::ShowConnected(bool connected) {
  Events.push_back(connected ? "connected yes" : "connected no");
}

void RecordingSessionView::ShowError(const std::string& message) { Events.push_back("error " + message); }

void RecordingSessionView::ShowProgress(int percent) { Events.push_back("progress " + std::to_string(percent)); }

void RecordingSessionView::SetTitle(const std::string& title) { Events.push_back("title " + title); }

void RecordingSessionView::BringToFront() { Events.push_back("front"); }

void RecordingSessionView::RestoreCursor() { Events.push_back("cursor"); }

session::UserChoices RecordingSessionView::Choices() const { return choices; }

std::string RecordingSessionView::RemoteFolder() const { return remoteFolder; }

std::string RecordingSessionView::LocalFolder() const { return localFolder; }

bool RecordingSessionView::RemoteFileListed(const std::string& name) const {
  return std::find(remoteFiles.begin(), remoteFiles.end(), name) != remoteFiles.end();
}

std::function<void()> RecordingSessionView::ListAgainLater() {
  // The folder is captured now: a step made at "/pub" records "list-again /pub" even if
  // remoteFolder has changed by the time it runs.
  return [this, folder = remoteFolder] {
    Events.push_back("list-again " + folder);
    // onListAgain is read when the step runs, so a callback set after the step was made still
    // applies.
    if (onListAgain) onListAgain(folder);
  };
}

void RecordingSessionView::LocalFilesChanged() { Events.push_back("local-files"); }

// Dropping PORT's address, as in "> PORT 127,0,0,1,4,1" becoming "> PORT", makes logs comparable
// across ports. Reply lines are dropped.
std::vector<std::string> Dialogue(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    if (line.starts_with("> PORT "))
      lines.push_back("> PORT");
    else if (line.starts_with("> ") || line.starts_with("Done"))
      lines.push_back(line);
  }
  return lines;
}

}  // namespace testsupport
