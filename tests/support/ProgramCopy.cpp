/*
 * Puts the program and its banner library in a test folder, hard-linking each from beside the test
 * binary and copying it when linking fails, as it does across file systems.
 */
#include "tests/support/ProgramCopy.h"

#include <QCoreApplication>
#include <QDir>

#include <filesystem>
#include <system_error>

namespace peers {

::testing::AssertionResult CopyProgram(const QString& folder) {
  if (!QDir().mkpath(folder)) return ::testing::AssertionFailure() << "cannot create " << folder.toStdString();
  for (const char* name : {"KavosFTP", "libadvert.so"}) {
    const std::filesystem::path from = (QCoreApplication::applicationDirPath() + "/" + name).toStdString();
    const std::filesystem::path to = (folder + "/" + name).toStdString();
    std::error_code failed;
    // The error_code overload reports a failure without throwing.
    std::filesystem::create_hard_link(from, to, failed);
    // With default options copy_file also fails when the target exists; a failure reports the
    // copy's error.
    if (failed && !std::filesystem::copy_file(from, to, failed))
      return ::testing::AssertionFailure() << "cannot copy " << from << ": " << failed.message();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace peers
