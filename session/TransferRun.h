#pragma once
// The bookkeeping of a transfer run: how many files it has and which of them
// is under way, what became of each, the user's answer about existing files
// when it was given for all of them, and the log's account at the run's end.

#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace session {

// What became of one file of a run.
enum class FileOutcome { Transferred, Skipped, Failed };

class TransferRun {
 public:
  // A run of files (the queue's) or of whole folders; a folder run's number
  // of files is known once its folders have been walked.
  explicit TransferRun(bool folders) : folders_(folders) {}

  bool OfFolders() const { return folders_; }
  void SetFiles(int files) { files_ = files; }
  int Files() const { return files_; }
  // The file under way, counted from 1, and how many are still to start after it.
  int Number() const { return number_; }
  int Left() const { return left_; }
  // The next file starts, with left files after it.
  void StartFile(int left);
  // What became of a file; a failure keeps the file's name and its reason.
  void Count(FileOutcome outcome, const std::string& name = {}, const std::string& reason = {});
  // Files that were never started (the run was aborted or lost its connection).
  void CountNotStarted(int files) { notStarted_ += files; }

  // The answer about existing files, for every later one of the run.
  std::optional<platform::ExistingFileAction> ForAll;
  // Ended by the user: no further file starts.
  bool Aborted = false;

  // The log's lines when the run ends: the counts, then each failed file and why.
  std::vector<std::string> Summary() const;
  // No file failed, and every one was started.
  bool Complete() const { return failures_.empty() && notStarted_ == 0; }

 private:
  bool folders_;
  int files_ = 0;
  int number_ = 0;
  int left_ = 0;
  int transferred_ = 0;
  int skipped_ = 0;
  int notStarted_ = 0;
  std::vector<std::string> failures_;  // "name (reason)"
};

}  // namespace session
