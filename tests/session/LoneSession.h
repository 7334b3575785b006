#pragma once
// The session's logic on a client of its own, without any window: the
// recording view stands for the windows, and the scripted dialogs answer.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"
#include "session/FtpSession.h"
#include "tests/support/RecordingSessionView.h"

using Lines = std::vector<std::string>;

// A session set up as the login window sets its client up, its temporary
// folder (where the listing file goes) on drive C:.
struct LoneSession {
  LoneSession();
  // Connects to a server on 127.0.0.1 with the login fields and the
  // encryption, the chain of requests that the dispatcher runs inside the
  // connect included.
  void Connect(std::uint16_t port, const std::string& user = "anna", const std::string& password = "secret",
               const std::string& initialDir = "");
  // The log's commands and request ends.
  Lines Dialogue() const { return testsupport::Dialogue(view.Of("log")); }

  TFtpEncryption encryption = TFtpEncryption::ftpPlain;
  // The certificates trusted per site, in a folder of the session's own.
  QTemporaryDir trustDir;
  std::string trustFile = trustDir.filePath("KavosFTP-certificates.ini").toStdString();
  session::SessionState state;
  testsupport::RecordingSessionView view;
  TFtpClient client{nullptr};
  session::FtpSession session{client, state, view, trustFile};
};

// Drive C: is a temporary folder for the whole test.
class SessionLogic : public ::testing::Test {
 protected:
  SessionLogic();
  std::string LocalPath(const std::string& name) const;

  QTemporaryDir driveC;
};
