// The requests of a remote folder's listing, and the reading of the listing
// file's lines.

#include "session/RemoteListing.h"

#include <ctime>

#include "session/FlagHold.h"
#include "session/FtpSession.h"
#include "transfer/ListingParser.h"
#include "transfer/MlsdParser.h"

namespace session {

namespace {

// Shorter LIST lines list nothing ("total 12"); MLSD lines may be short.
constexpr std::size_t kShortestListLine = 20;

}  // namespace

bool FtpSession::ListFolder(const std::string& Path) {
  const FlagHold listing(State.ListingActive);
  FtpClient1.SetHostDirName(Path);
  FtpClient1.Cwd();
  ListIntoListingFile();
  return State.LastErrorCode == 0;
}

void FtpSession::ListIntoListingFile() {
  FtpClient1.SetHostFileName({});
  FtpClient1.SetLocalFileName(State.TempDir + kListingFileName);
  FtpClient1.Dir();
  State.ListingMlsd = FtpClient1.ListedWithMlsd();
}

bool ParseDirEntry(SessionState& State, std::string_view line) {
  const std::int64_t now = std::time(nullptr);
  std::optional<transfer::ListingEntry> entry;
  if (State.ListingMlsd)
    entry = transfer::ParseMlsdLine(line, now);
  else if (line.size() >= kShortestListLine)
    entry = transfer::ParseListingLine(line, now);
  const bool listed = entry.has_value();
  if (!listed) entry.emplace();
  State.EntryName = std::move(entry->name);
  State.EntrySize = std::move(entry->size);
  State.EntryDate = std::move(entry->date);
  State.EntryTime = entry->time;
  // Until the views show links as such: a link whose text (name, arrow and
  // target) holds no "." is taken for a folder, another for a file; either
  // goes by its own name.
  bool folder = entry->kind == transfer::EntryKind::Folder;
  if (entry->kind == transfer::EntryKind::Link) {
    const std::size_t text = line.find(State.EntryName + " -> ");
    folder = (text == std::string_view::npos ? std::string_view(State.EntryName) : line.substr(text)).find('.') ==
             std::string_view::npos;
  }
  State.EntryIsDir = folder;
  return listed;
}

}  // namespace session
