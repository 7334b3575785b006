#include "tests/support/RecordingSessionView.h"

#include <algorithm>

#include "platform/Messages.h"

namespace testsupport {

std::vector<std::string> RecordingSessionView::Of(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const std::string& event : Events)
    if (event == kind)
      texts.emplace_back();
    else if (event.starts_with(kind + " "))
      texts.push_back(event.substr(kind.size() + 1));
  return texts;
}

void RecordingSessionView::Record(std::string event) {
  Events.push_back(std::move(event));
  // A copy: what the step does may record more.
  if (onEvent) onEvent(std::string(Events.back()));
}

void RecordingSessionView::Log(const std::string& line) {
  Record("log " + line);
  deepestWait = std::max(deepestWait, platform::WaitNesting());
}

void RecordingSessionView::ShowStatus(const std::string& text) { Record("status " + text); }

void RecordingSessionView::ShowConnected(bool connected) {
  Record(connected ? "connected yes" : "connected no");
}

void RecordingSessionView::ShowError(const std::string& message) { Record("error " + message); }

void RecordingSessionView::ShowProgress(int percent) { Record("progress " + std::to_string(percent)); }

void RecordingSessionView::ShowProgressText(const std::string& text) { Record("progress-text " + text); }

void RecordingSessionView::SetTitle(const std::string& title) { Record("title " + title); }

void RecordingSessionView::BringToFront() { Record("front"); }

void RecordingSessionView::RestoreCursor() { Record("cursor"); }

session::UserChoices RecordingSessionView::Choices() const { return choices; }

std::string RecordingSessionView::RemoteFolder() const { return remoteFolder; }

std::string RecordingSessionView::LocalFolder() const { return localFolder; }

bool RecordingSessionView::RemoteFileListed(const std::string& name) const {
  return std::find(remoteFiles.begin(), remoteFiles.end(), name) != remoteFiles.end();
}

std::function<void()> RecordingSessionView::ListAgainLater() {
  return [this, folder = remoteFolder] {
    Record("list-again " + folder);
    if (onListAgain) onListAgain(folder);
  };
}

void RecordingSessionView::LocalFilesChanged() { Record("local-files"); }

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
