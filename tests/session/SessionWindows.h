#pragma once
// The transfer window and the login window as the program creates them, on a
// fresh session state, with a drive C: and a temporary folder of their own and
// the profile file in a temporary folder.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/LoginForm.h"
#include "session/SessionState.h"
#include "transfer/Transferunit.h"

class SessionWindows : public ::testing::Test {
 public:
  SessionWindows();
  ~SessionWindows() override;

  // Creates both windows (again, after DestroyWindows).
  void CreateWindows();
  void DestroyWindows();

  // Fills the login fields for a server on 127.0.0.1; profiles are not saved.
  void UseServer(std::uint16_t port, const std::string& user, const std::string& password);

  // The log box's lines.
  std::vector<std::string> Log() const;
  // The log's commands and request ends: "> " and "Done" lines, PORT without
  // its address.
  std::vector<std::string> Dialogue() const;
  // The listing file's contents.
  std::string ListingFile() const;

  QTemporaryDir temp;       // XDG_RUNTIME_DIR, so the temporary folder lies here
  QTemporaryDir driveC;     // the folder of drive C:
  std::string profileFile;  // in temp
  session::SessionState state;
  std::unique_ptr<TTransferForm> transfer;
  TForm1* login = nullptr;  // a child of transfer

 private:
  QByteArray savedRuntimeDir;
  QString savedCurrentDir;  // a connect makes the initial local directory current
};
