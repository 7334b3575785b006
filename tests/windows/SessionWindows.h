#pragma once
// The transfer window and the login window as the program creates them, on a
// fresh session state, with a drive C: and a temporary folder of their own and
// the profile file in a temporary folder.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/SessionState.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/FtpScripts.h"
#include "tests/support/ScopedEnv.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace peers {
class RealFtpServer;
}

class SessionWindows : public ::testing::Test {
 public:
  SessionWindows();
  ~SessionWindows() override;

  // Creates both windows (again, after DestroyWindows).
  void CreateWindows();
  void DestroyWindows();

  // Fills the login fields for a plain FTP server on 127.0.0.1; profiles are not saved.
  void UseServer(std::uint16_t port, const std::string& user, const std::string& password);
  // Connects to the scripted server with "Directory Listings" off: after the
  // log-in only the connect's own listing of "/" runs, which sends rootListing.
  // The steps added to the script afterwards follow the connect.
  void ScriptConnect(peers::FakeFtpServer& server, const std::string& rootListing);
  // Starts the script and connects.
  void ConnectTo(peers::FakeFtpServer& server);
  // Connects to a real server and selects the folder where it takes uploads.
  void ConnectToWritableFolder(const peers::RealFtpServer& server);

  // The log box's lines.
  std::vector<std::string> Log() const;
  // The log's commands and request ends: "> " and "Done" lines, PORT without
  // its address.
  std::vector<std::string> Dialogue() const;
  // The listing file's contents, and new contents for it.
  std::string ListingFile() const;
  void WriteListingFile(const std::string& text) const;

  // The remote list's names in their order, and the names of a remote tree node's children.
  std::vector<std::string> RemoteFiles() const;
  static std::vector<std::string> ChildNames(const QTreeWidgetItem* node);
  // Clicks a list's column header as the user does (the transfer window shown,
  // without its start-up step); answers the order the header then shows.
  Qt::SortOrder ClickHeader(QTreeWidget* list, int column);
  // Clicks it twice: the list shows these names in this order after one
  // click, the other way round after the other.
  void ExpectSortedBothWays(QTreeWidget* list, int column, const std::vector<std::string>& ascending);
  // The remote tree's node of a path ("/" the root; null when not shown).
  QTreeWidgetItem* RemoteNode(const std::string& path) const;

  QTemporaryDir temp;       // XDG_RUNTIME_DIR, so the temporary folder lies here
  QTemporaryDir driveC;     // the folder of drive C:
  std::string profileFile;  // in temp
  session::SessionState state;
  std::unique_ptr<TTransferForm> transfer;
  TForm1* login = nullptr;  // a child of transfer

 private:
  testsupport::ScopedEnv runtimeDir;
  QString savedCurrentDir;  // a connect makes the initial local directory current
};
