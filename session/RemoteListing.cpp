// The requests of a remote folder's listing, the opening of a link, and the
// reading of the listing file's lines.

#include "session/RemoteListing.h"

#include <QFile>

#include <ctime>

#include "platform/Paths.h"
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
  if (LinkRefused) return false;
  ListIntoListingFile();
  return State.LastErrorCode == 0;
}

FtpSession::LinkTarget FtpSession::OpenLink(const std::string& Path) {
  LinkRefused = false;
  const bool listed = [&] {
    const FlagHold probing(ProbingLink);
    return ListFolder(Path);
  }();
  if (LinkRefused) {
    LinkRefused = false;
    return LinkTarget::File;
  }
  return listed ? LinkTarget::Folder : LinkTarget::Failed;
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
  State.EntryIsDir = entry->kind == transfer::EntryKind::Folder;
  State.EntryIsLink = entry->kind == transfer::EntryKind::Link;
  return listed;
}

void ForEachListedEntry(SessionState& State, const std::function<void()>& take) {
  const auto native = platform::NativePath(State.TempDir + kListingFileName);
  if (!native) return;
  QFile file(QString::fromStdString(*native));
  if (!file.open(QIODevice::ReadOnly)) return;
  // A piece up to a line feed holds CR LF, lone CRs and lone LFs as the whole text would.
  while (!file.atEnd()) {
    const QByteArray piece = file.readLine();
    if (piece.isEmpty()) return;
    for (const std::string_view line : transfer::SplitListingLines(std::string_view(piece.constData(), piece.size())))
      if (ParseDirEntry(State, line)) take();
  }
}

}  // namespace session
