#pragma once
// The windows' interface as tests see it: everything the session shows is
// recorded in order, and what it reads of the windows is what the test set.
// With it the session's rules run against scripted and real servers without
// any window.

#include <functional>
#include <string>
#include <vector>

#include "session/SessionView.h"

namespace testsupport {

class RecordingSessionView : public session::SessionView {
 public:
  // One entry per call, "<kind> <text>": "log > USER anna", "status Connected",
  // "connected yes", "error 550 No such file", "progress 21", "progress-text
  // 21 %, 210 B of 1000 B, file 1 of 2" ("progress-text" alone: cleared), "title ...",
  // "front", "cursor", "list-again /pub" (when the step runs, with the folder
  // selected when it was made), "local-files".
  std::vector<std::string> Events;
  // The deepest the waits of blocking calls were nested (platform::WaitNesting)
  // when a line was logged: a run whose files nest in each other grows it.
  int deepestWait = 0;
  // The texts of one kind of event, in order ("log": the log's lines).
  std::vector<std::string> Of(const std::string& kind) const;

  // What the windows answer: the user's choices, the selected folders, the
  // names the remote list shows.
  session::UserChoices choices{"127.0.0.1", "", false, true, true};
  std::string remoteFolder = "/";
  std::string localFolder = "?";
  std::vector<std::string> remoteFiles;
  // Runs, if set, after each event is recorded, as a user acting on what the
  // windows show would.
  std::function<void(const std::string& event)> onEvent;
  // Runs, if set, when a list-again step runs (after it is recorded), as the
  // window's own listing would.
  std::function<void(const std::string& folder)> onListAgain;

  void Log(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowConnected(bool connected) override;
  void ShowError(const std::string& message) override;
  void ShowProgress(int percent) override;
  void ShowProgressText(const std::string& text) override;
  void SetTitle(const std::string& title) override;
  void BringToFront() override;
  void RestoreCursor() override;
  session::UserChoices Choices() const override;
  std::string RemoteFolder() const override;
  std::string LocalFolder() const override;
  bool RemoteFileListed(const std::string& name) const override;
  std::function<void()> ListAgainLater() override;
  void LocalFilesChanged() override;

 private:
  void Record(std::string event);
};

// The commands and request ends of a protocol log: its "> " and "Done" lines,
// PORT without its address.
std::vector<std::string> Dialogue(const std::vector<std::string>& log);

}  // namespace testsupport
