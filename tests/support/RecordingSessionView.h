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
  // "connected yes", "error 550 No such file", "progress 21", "title ...",
  // "front", "cursor", "list-again /pub" (when the step runs, with the folder
  // selected when it was made), "local-files".
  std::vector<std::string> Events;
  // The texts of one kind of event, in order ("log": the log's lines).
  std::vector<std::string> Of(const std::string& kind) const;

  // What the windows answer: the user's choices, the selected folders, the
  // names the remote list shows.
  session::UserChoices choices{"127.0.0.1", "", false, true, true};
  std::string remoteFolder = "/";
  std::string localFolder = "?";
  std::vector<std::string> remoteFiles;
  // Runs, if set, when a list-again step runs (after it is recorded), as the
  // window's own listing would.
  std::function<void(const std::string& folder)> onListAgain;

  void Log(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowConnected(bool connected) override;
  void ShowError(const std::string& message) override;
  void ShowProgress(int percent) override;
  void SetTitle(const std::string& title) override;
  void BringToFront() override;
  void RestoreCursor() override;
  session::UserChoices Choices() const override;
  std::string RemoteFolder() const override;
  std::string LocalFolder() const override;
  bool RemoteFileListed(const std::string& name) const override;
  std::function<void()> ListAgainLater() override;
  void LocalFilesChanged() override;
};

// The commands and request ends of a protocol log: its "> " and "Done" lines,
// PORT without its address.
std::vector<std::string> Dialogue(const std::vector<std::string>& log);

}  // namespace testsupport
