/*
 * Builds the session windows over a temporary profile file, runtime folder and a one-drive table,
 * and gives tests helpers to script a fake server or point the login form at a real one, connect,
 * and read back the remote tree, list, log and listing file. The constructor sets the drives
 * before the windows are made, and the destructor destroys the windows before it restores the
 * working folder. The helpers all reach the windows through transfer and login, which
 * CreateWindows sets and DestroyWindows resets.
 */
#include "SessionWindows.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <set>

#include "platform/Drives.h"
#include "tests/support/FileText.h"
#include "tests/support/RecordingSessionView.h"
#include "tests/support/RealFtpServer.h"
#include "windows/Katalogstyrning.h"

// The working folder is saved here so the destructor can restore it.
SessionWindows::SessionWindows()
    : profileFile(temp.filePath("kavosftp.ini").toStdString()),
      runtimeDir("XDG_RUNTIME_DIR", temp.path().toStdString()),
      savedCurrentDir(QDir::currentPath()) {
  // Drive C maps to the temporary driveC folder and is set before CreateWindows, so the windows
  // see only this drive.
  platform::SetDrives({{'C', driveC.path().toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001}});
  CreateWindows();
}

SessionWindows::~SessionWindows() {
  DestroyWindows();
  QDir::setCurrent(savedCurrentDir);
}

void SessionWindows::CreateWindows() {
  // transfer comes first because TForm1 takes a reference to it.
  transfer = std::make_unique<TTransferForm>(state);
  login = new TForm1(*transfer, state, profileFile);
}

void SessionWindows::DestroyWindows() {
  transfer.reset();
  login = nullptr;
}

// Scripts the login, PWD, CWD / and PWD, then the root listing, in the order a connect sends them.
void SessionWindows::ScriptConnect(peers::FakeFtpServer& server, const std::string& rootListing) {
  ScriptLogIn(server)
      .Expect("PWD")
      .Reply("257 \"/\"")
      .Expect("CWD /")
      .Reply("250 Changed")
      .Expect("PWD")
      .Reply("257 \"/\"");
  ScriptListing(server, rootListing);
  login->AutoDirCB->setChecked(false);
}

void SessionWindows::ConnectTo(peers::FakeFtpServer& server) {
  server.Start();
  UseServer(server.Port(), "anna", "secret");
  login->ConnectButClick();
}

// Connects with the server's credentials and makes its writable folder current, which starts that
// folder's listing.
void SessionWindows::ConnectToWritableFolder(const peers::RealFtpServer& server) {
  UseServer(server.Port(), server.UserName(), server.Password());
  login->ConnectButClick();
  ASSERT_TRUE(state.Connected);
  QTreeWidgetItem* folder = RemoteNode(server.WritableDir());
  ASSERT_NE(folder, nullptr);
  transfer->RemoteTreeView->setCurrentItem(folder);
}

void SessionWindows::UseServer(std::uint16_t port, const std::string& user, const std::string& password) {
  login->SaveProfileCB->setChecked(false);
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(port));
  login->UserNameEdit->setText(QString::fromStdString(user));
  login->PasswordEdit->setText(QString::fromStdString(password));
  login->InitialLocalDirEdit->setText("C:\\");
  login->EncryptionCB->setCurrentIndex(static_cast<int>(TFtpEncryption::ftpPlain));
}

// One entry per line of Memo1's text, split at '\n'.
std::vector<std::string> SessionWindows::Log() const {
  std::vector<std::string> lines;
  for (const QString& line : transfer->Memo1->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return lines;
}

std::vector<std::string> SessionWindows::Dialogue() const { return testsupport::Dialogue(Log()); }

namespace {

std::string ListingFilePath(const QTemporaryDir& temp) {
  return temp.filePath(QString("KavosFTP-tmp/") + kListingFileName).toStdString();
}

}  // namespace

std::string SessionWindows::ListingFile() const { return ReadFileText(ListingFilePath(temp)); }

void SessionWindows::WriteListingFile(const std::string& text) const { WriteFileText(ListingFilePath(temp), text); }

std::vector<std::string> SessionWindows::RemoteFiles() const {
  std::vector<std::string> names;
  for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i)
    names.push_back(RemoteName(transfer->RemoteListView->topLevelItem(i)));
  return names;
}

// A null node gives an empty list.
std::vector<std::string> SessionWindows::ChildNames(const QTreeWidgetItem* node) {
  std::vector<std::string> names;
  for (int i = 0; node && i < node->childCount(); ++i) names.push_back(RemoteName(node->child(i)));
  return names;
}

// The form is shown first so that the header can take a real mouse click.
Qt::SortOrder SessionWindows::ClickHeader(QTreeWidget* list, int column) {
  if (!transfer->isVisible()) {
    transfer->show();
    transfer->Timer1.stop();
  }
  QHeaderView* header = list->header();
  // The point is the middle of the column's section, 5 pixels below the header's top.
  const QPoint inside(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
  EXPECT_EQ(header->sortIndicatorSection(), column);
  return header->sortIndicatorOrder();
}

// Clicks twice, each time checking the rows against the order shown; the two clicks must give both
// orders.
void SessionWindows::ExpectSortedBothWays(QTreeWidget* list, int column, const std::vector<std::string>& ascending) {
  SCOPED_TRACE("column " + std::to_string(column));
  std::set<Qt::SortOrder> orders;
  for (int click = 0; click < 2; ++click) {
    const Qt::SortOrder order = ClickHeader(list, column);
    orders.insert(order);
    std::vector<std::string> expected = ascending, shown;
    if (order == Qt::DescendingOrder) std::reverse(expected.begin(), expected.end());
    for (int i = 0; i < list->topLevelItemCount(); ++i) shown.push_back(RemoteName(list->topLevelItem(i)));
    EXPECT_EQ(shown, expected);
  }
  EXPECT_EQ(orders.size(), 2u) << "a second click turns the order round";
}

// Walks from top-level item 0 down through children whose text matches each path part, so "/"
// gives the host and "/a/b" its child a and then b; a part with no match gives null.
QTreeWidgetItem* SessionWindows::RemoteNode(const std::string& path) const {
  QTreeWidgetItem* node = transfer->RemoteTreeView->topLevelItem(0);
  for (const QString& name : QString::fromStdString(path).split('/', Qt::SkipEmptyParts)) {
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; node && i < node->childCount() && !child; ++i)
      if (node->child(i)->text(0) == name) child = node->child(i);
    node = child;
  }
  return node;
}
