#pragma once
// What the login window, the transfer window and the remote-listing and queue
// routines share for the whole run. The program creates one; each window
// holds a reference to it, and a test starts from a fresh one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace session {

struct SessionState {
  // The program's arguments, without the program's own name: an ftp URL and
  // the local path for the URL's file.
  std::vector<std::string> CommandLine;
  // "--passive" came before the URL: the command-line start uses passive mode.
  bool CommandLinePassive = false;
  // "--tls" before the URL: explicit TLS, required.
  bool CommandLineTls = false;

  bool Connected = false;           // a session is logged in
  std::uint16_t LastErrorCode = 0;  // result code of the last failed request; 0 after a reset
  bool TransferActive = false;      // a transfer's progress is shown
  bool ListingActive = false;       // a change-directory-and-list or the command-line download runs
  std::int64_t TransferSize = 0;    // expected size of the running transfer, for the progress bar
  int ProgressTicks = 0;            // progress events since the bar last moved
  std::string TempDir;              // the user's temporary folder, with a trailing backslash
  // The remote tree's root node (the host); null while the tree is empty. Whoever
  // clears the remote tree clears this too. The windows' own: the session's
  // logic never reads it.
  QTreeWidgetItem* RemoteRoot = nullptr;

  // The listing file holds MLSD lines (facts and a name), else LIST's.
  bool ListingMlsd = false;
  // The listing line last parsed: the entry's name as the server gave it, its
  // size and date as the line shows them, the date's moment for sorting (none
  // without a date), and whether it is a folder or a link (which may lead to
  // either: only opening it tells).
  std::string EntryName;
  std::string EntrySize;
  std::string EntryDate;
  std::optional<std::int64_t> EntryTime;
  bool EntryIsDir = false;
  bool EntryIsLink = false;

  // The parts of the command-line URL; UrlUser also keeps the user name that
  // an anonymous login replaced.
  std::string UrlUser;
  std::string UrlPassword;
  std::string UrlHost;
  std::string UrlPort;
  std::string UrlDir;
  std::string UrlFile;
};

}  // namespace session
