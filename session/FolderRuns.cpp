// The runs of whole folders. A run first walks its folders (listing the
// server's with its own requests), gathering its steps in order: each folder
// made where it is missing, its files by name, then its folders by name. Then
// the steps run in a loop, each file through the same requests and questions
// as a file of the queue's runs.

#include <QScopeGuard>
#include <QString>

#include <algorithm>
#include <set>

#include "platform/AnsiText.h"
#include "platform/Folders.h"
#include "session/FtpSession.h"
#include "session/LocalNames.h"
#include "session/RemoteListing.h"

namespace session {

namespace {

// Deeper than any real tree: a server that shows a loop of links as plain
// folders is walked no further.
constexpr std::size_t kMaxDepth = 64;

// The order of a folder's names in a run: without regard to case, then byte for byte.
bool ByName(const std::string& a, const std::string& b) {
  const int folded = QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

std::string JoinRemote(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '/' ? folder : folder + "/") + name;
}

// The last name of a remote path ("/pub/docs/" gives "docs").
std::string RemoteFolderName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

void FtpSession::DownloadFolderInto(const std::string& RemoteFolder, const std::string& LocalParent) {
  const std::string name = RemoteFolderName(RemoteFolder);
  // The server chose the name: one that would land outside the folder is not used.
  if (const auto problem = ForeignNameProblem(name)) {
    View.Log("Not downloaded: " + RemoteFolder + " (" + *problem + ")");
    return;
  }
  DownloadFolder(RemoteFolder,
                 AppendSlash(LocalParent) + (View.Choices().ForceLowercase ? platform::AnsiLowerCase(name) : name));
}

bool FtpSession::DownloadFolder(const std::string& RemoteFolder, const std::string& LocalFolder) {
  if (RunUnderWay()) return false;
  // However the run ends, the local list shows what arrived.
  const auto refill = qScopeGuard([this] { View.LocalFilesChanged(); });
  return RunWith(true, [&] {
    std::vector<FolderStep> steps;
    std::vector<std::string> above;
    GatherRemoteFolder(RemoteFolder, LocalFolder, above, steps);
    Run->SetFiles(static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const FolderStep& step) {
      return step.kind == FolderStep::Download;
    })));
    View.Log("Filenames count: " + std::to_string(Run->Files()));
    RunFolderSteps(steps);
  });
}

void FtpSession::UploadToFolder(const std::vector<std::string>& LocalPaths, const std::string& RemoteFolder) {
  if (RunUnderWay()) return;
  const auto listAgain = View.ListAgainLater();
  RunWith(true, [&] {
    std::vector<LocalEntry> entries;
    for (const std::string& path : LocalPaths) {
      // The entry as stored: a folder of the local tree comes in upper case.
      std::string bare = path;
      while (bare.size() > 1 && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
      platform::WIN32_FIND_DATAA found;
      const platform::HANDLE search = platform::FindFirstFileA(bare.c_str(), &found);
      if (search == platform::INVALID_HANDLE_VALUE) {
        Refuse("Not uploaded: ", path, "it is not there");
        continue;
      }
      platform::FindClose(search);
      const std::string name = found.cFileName;
      entries.push_back({bare.substr(0, bare.size() - FileNamePart(bare).size()) + name, name,
                         found.dwFileAttributes});
    }
    std::vector<FolderStep> steps;
    if (const auto listed = ListRunFolder(RemoteFolder))
      GatherLocalEntries(std::move(entries), RemoteFolder, *listed, 0, steps);
    Run->SetFiles(static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const FolderStep& step) {
      return step.kind == FolderStep::Upload;
    })));
    RunFolderSteps(steps);
  });
  // The folder is listed again, once, showing what arrived.
  listAgain();
}

std::optional<std::vector<FtpSession::ListedEntry>> FtpSession::ListRunFolder(const std::string& folder) {
  // A failure of the run's listing is recorded as any failure is; success leaves
  // the last failure's code as it was.
  const std::uint16_t before = State.LastErrorCode;
  State.LastErrorCode = 0;
  LastFailure.clear();
  if (!ListFolder(folder)) {
    Refuse("Not listed: ", folder, FailureReason());
    return std::nullopt;
  }
  State.LastErrorCode = before;
  std::vector<ListedEntry> entries;
  ForEachListedEntry(State, [&] {
    entries.push_back({State.EntryName, State.EntryIsDir && !State.EntryIsLink, State.EntryIsLink});
  });
  return entries;
}

bool FtpSession::LinkLeadsToFolder(const std::string& path) {
  // A link the server will not change into is a file: an answer, not a failure.
  LinkRefused = false;
  ProbingLink = true;
  FtpClient1.SetHostDirName(path);
  const bool folder = FtpClient1.Cwd();
  ProbingLink = false;
  LinkRefused = false;
  return folder;
}

void FtpSession::GatherRemoteFolder(const std::string& remote, const std::string& local,
                                    std::vector<std::string>& above, std::vector<FolderStep>& steps) {
  if (RunMustStop()) return;
  const auto listed = ListRunFolder(remote);
  if (!listed) return;
  // A server may list a link to a folder as that folder (MLSD that follows
  // links): one that leads back to a folder above lists what that folder does.
  std::vector<std::string> names;
  for (const ListedEntry& entry : *listed) names.push_back(entry.name + (entry.folder ? "/" : ""));
  std::sort(names.begin(), names.end());
  std::string holds;
  for (const std::string& name : names) holds += name + "\n";
  if (std::find(above.begin(), above.end(), holds) != above.end()) {
    View.Log("Not followed: " + remote + " (it lists as a folder above it does: a link back to it)");
    return;
  }
  steps.push_back({FolderStep::MakeLocalFolder, local, remote});
  std::vector<std::string> files, folders;
  for (const ListedEntry& entry : *listed) {
    // A folder's own entry and its parent's, which some servers list.
    if (entry.folder && (entry.name == "." || entry.name == "..")) continue;
    const std::string path = JoinRemote(remote, entry.name);
    // The server chose the name: one that would land outside the folder is not used.
    if (const auto problem = ForeignNameProblem(entry.name)) {
      Refuse("Not downloaded: ", path, *problem);
      continue;
    }
    // Links to folders could lead round in a loop; links to files go as files.
    if (entry.link && LinkLeadsToFolder(path)) {
      View.Log("Not followed: " + path + " (a link to a folder)");
      continue;
    }
    (entry.folder ? folders : files).push_back(entry.name);
  }
  std::sort(files.begin(), files.end(), ByName);
  std::sort(folders.begin(), folders.end(), ByName);
  const bool lower = View.Choices().ForceLowercase;
  const auto localPath = [&](const std::string& name) {
    return AppendSlash(local) + (lower ? platform::AnsiLowerCase(name) : name);
  };
  for (const std::string& name : files) steps.push_back({FolderStep::Download, localPath(name), JoinRemote(remote, name)});
  above.push_back(holds);
  for (const std::string& name : folders) {
    if (above.size() >= kMaxDepth)
      Refuse("Not downloaded: ", JoinRemote(remote, name), "folders nested too deep");
    else
      GatherRemoteFolder(JoinRemote(remote, name), localPath(name), above, steps);
  }
  above.pop_back();
}

void FtpSession::GatherLocalEntries(std::vector<LocalEntry> entries, const std::string& remote,
                                    const std::vector<ListedEntry>& listed, int depth,
                                    std::vector<FolderStep>& steps) {
  // What the server's folder holds: a link there may stand for a file or a folder.
  std::set<std::string> remoteFiles, remoteFolders;
  for (const ListedEntry& entry : listed) {
    if (!entry.folder || entry.link) remoteFiles.insert(entry.name);
    if (entry.folder || entry.link) remoteFolders.insert(entry.name);
  }
  std::sort(entries.begin(), entries.end(), [](const LocalEntry& a, const LocalEntry& b) { return ByName(a.name, b.name); });
  const bool lower = View.Choices().ForceLowercase;
  const auto remoteName = [&](const std::string& name) { return lower ? platform::AnsiLowerCase(name) : name; };
  std::vector<const LocalEntry*> folders;
  for (const LocalEntry& entry : entries) {
    if (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
      if (entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT)
        View.Log("Not followed: " + entry.path + " (a link to a folder)");
      else
        folders.push_back(&entry);
    } else if (entry.attributes & platform::FILE_ATTRIBUTE_ARCHIVE) {
      const std::string name = remoteName(entry.name);
      steps.push_back({FolderStep::Upload, entry.path, JoinRemote(remote, name), remoteFiles.count(name) > 0});
    } else {
      Refuse("Not uploaded: ", entry.path, "it is no regular file");
    }
  }
  for (const LocalEntry* folder : folders) {
    const std::string target = JoinRemote(remote, remoteName(folder->name));
    if (static_cast<std::size_t>(depth) + 1 >= kMaxDepth) {
      Refuse("Not uploaded: ", folder->path, "folders nested too deep");
      continue;
    }
    if (RunMustStop()) return;
    // A folder there already is used, and its files are known; a new one is made.
    std::vector<ListedEntry> there;
    if (remoteFolders.count(remoteName(folder->name))) {
      auto listedThere = ListRunFolder(target);
      if (!listedThere) continue;
      there = std::move(*listedThere);
    } else {
      steps.push_back({FolderStep::MakeRemoteFolder, folder->path, target});
    }
    std::vector<LocalEntry> inside;
    platform::WIN32_FIND_DATAA found;
    const platform::HANDLE search = platform::FindFirstFileA((AppendSlash(folder->path) + "*.*").c_str(), &found);
    for (bool more = search != platform::INVALID_HANDLE_VALUE; more; more = platform::FindNextFileA(search, &found))
      inside.push_back({AppendSlash(folder->path) + found.cFileName, found.cFileName, found.dwFileAttributes});
    if (search != platform::INVALID_HANDLE_VALUE) platform::FindClose(search);
    GatherLocalEntries(std::move(inside), target, there, depth + 1, steps);
  }
}

void FtpSession::RunFolderSteps(const std::vector<FolderStep>& steps) {
  SetChosenType();
  int left = Run->Files();
  // Local folders that cannot be used: nothing is written below them.
  std::vector<std::string> unusable;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FolderStep& step = steps[i];
    if (RunMustStop()) {
      std::vector<std::string> names;
      for (std::size_t j = i; j < steps.size(); ++j) {
        if (steps[j].kind == FolderStep::Download) names.push_back(steps[j].remote);
        if (steps[j].kind == FolderStep::Upload) names.push_back(steps[j].local);
      }
      LeaveFiles(names);
      return;
    }
    switch (step.kind) {
      case FolderStep::MakeLocalFolder:
        if (!UseLocalFolder(step.local)) unusable.push_back(AppendSlash(step.local));
        break;
      case FolderStep::MakeRemoteFolder:
        // A folder that cannot be made fails its files, each with the server's reason.
        FtpClient1.SetHostFileName(step.remote);
        FtpClient1.Mkd();
        break;
      case FolderStep::Download: {
        Run->StartFile(--left);
        const auto below = [&](const std::string& folder) { return step.local.starts_with(folder); };
        if (std::any_of(unusable.begin(), unusable.end(), below))
          Refuse("Not downloaded: ", step.remote, "its local folder cannot be used");
        else
          DownloadFile(step.remote, step.local);
        EndTransfer();
        break;
      }
      case FolderStep::Upload:
        Run->StartFile(--left);
        UploadFile(step.local, step.remote, step.exists);
        EndTransfer();
        break;
    }
  }
}

bool FtpSession::UseLocalFolder(const std::string& path) {
  const platform::DWORD attributes = platform::GetFileAttributesA(path.c_str());
  std::string problem;
  if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
    if (platform::CreateDirectoryA(path.c_str())) return true;
    problem = "it cannot be made";
  } else if (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) {
    // A download never writes through a link.
    problem = "it is a link";
  } else if (!(attributes & platform::FILE_ATTRIBUTE_DIRECTORY)) {
    problem = "a file has its name";
  } else {
    return true;
  }
  View.Log("Not used: " + path + " (" + problem + ")");
  return false;
}

}  // namespace session
