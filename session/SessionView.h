#pragma once
// The windows as the session's logic sees them: what it shows there and what
// it reads of the user's choices. The windows implement it; tests record
// through it. Nothing here reaches a widget: the session's rules run, and are
// tested, without a window.

#include <functional>
#include <string>

namespace session {

// What the user has chosen in the windows, read afresh whenever a rule needs it.
struct UserChoices {
  std::string HostName;            // the login window's host, for the caption
  std::string InitialDir;          // the remote folder to start in; empty: where the server starts
  bool ForceLowercase = false;     // names go to and come from the server in lower case
  bool DirectoryListings = true;   // a folder is listed as soon as it is the server's current one
  bool Binary = true;              // transfers in binary, else in text mode
};

class SessionView {
 public:
  virtual ~SessionView() = default;

  // One line of the protocol log.
  virtual void Log(const std::string& line) = 0;
  // What a transfer is doing, or the connection's state once it has ended.
  virtual void ShowStatus(const std::string& text) = 0;
  // The connection's state, in every window that shows it.
  virtual void ShowConnected(bool connected) = 0;
  // The message of the last failed request.
  virtual void ShowError(const std::string& message) = 0;
  // The running transfer's progress, 0 to 100.
  virtual void ShowProgress(int percent) = 0;
  // The transfer window's caption.
  virtual void SetTitle(const std::string& title) = 0;
  // The transfer window to the front.
  virtual void BringToFront() = 0;
  // The normal cursor again, whatever cursor a long operation left.
  virtual void RestoreCursor() = 0;

  virtual UserChoices Choices() const = 0;
  // The remote folder selected ("/" when none is), and the local one ("?" or
  // empty when none is).
  virtual std::string RemoteFolder() const = 0;
  virtual std::string LocalFolder() const = 0;
  // The remote list shows a file of exactly this name.
  virtual bool RemoteFileListed(const std::string& name) const = 0;
  // A step that lists the remote folder selected now once more, when it is
  // still shown by the time the step runs.
  virtual std::function<void()> ListAgainLater() = 0;
  // Files of the selected local folder have come or changed: they show anew.
  virtual void LocalFilesChanged() = 0;
};

}  // namespace session
