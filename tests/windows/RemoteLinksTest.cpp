// Links on the server's side, against every real server: a link is listed as
// a link (unless the server lists it as what it leads to), and opening it (a
// double click, Enter) changes into it: a folder appears in the tree and is
// shown, a file is downloaded under the link's own name.

#include <QDir>

#include <unistd.h>

#include <memory>

#include "FileActionsFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/InetutilsFtpdServer.h"
#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VsftpdServer.h"

#include <QTest>

namespace {

struct LinkServer {
  const char* name;
  std::unique_ptr<peers::RealFtpServer> (*make)();
  bool followsLinks;  // lists a link as what it leads to
};

template <typename Server>
std::unique_ptr<peers::RealFtpServer> Make() {
  return std::make_unique<Server>();
}

class RemoteLinks : public FileActionsWindows, public ::testing::WithParamInterface<LinkServer> {
 protected:
  void SetUp() override {
    server = GetParam().make();
    ASSERT_TRUE(server->Start());
  }
  std::string Below(const std::string& name) const {
    return (server->WritableDir() == "/" ? "" : server->WritableDir()) + "/" + name;
  }
  QString OnDisk(const std::string& name) const {
    return QDir(server->Root()).filePath(QString::fromStdString(Below(name)).mid(1));
  }
  QTreeWidgetItem* ListItem(const std::string& name) const {
    for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i)
      if (RemoteName(transfer->RemoteListView->topLevelItem(i)) == name) return transfer->RemoteListView->topLevelItem(i);
    return nullptr;
  }
  Lines Links() const {
    Lines links;
    for (int i = 0; i < transfer->RemoteListView->topLevelItemCount(); ++i)
      if (IsRemoteLink(transfer->RemoteListView->topLevelItem(i)))
        links.push_back(RemoteName(transfer->RemoteListView->topLevelItem(i)));
    return links;
  }
  std::unique_ptr<peers::RealFtpServer> server;
};

}  // namespace

TEST_P(RemoteLinks, ALinkOpensAsTheFolderOrTheFileItLeadsTo) {
  ASSERT_TRUE(server->WriteFile(QString::fromStdString(Below("sub/inside.txt")).mid(1), "inside"));
  ASSERT_TRUE(server->WriteFile(QString::fromStdString(Below("plain.txt")).mid(1), "plain"));
  ASSERT_EQ(symlink("sub", OnDisk("dirlink").toLocal8Bit().constData()), 0);
  ASSERT_EQ(symlink("plain.txt", OnDisk("filelink.txt").toLocal8Bit().constData()), 0);
  ConnectToWritableFolder(*server);
  QTreeWidgetItem* folder = RemoteNode(server->WritableDir());
  ASSERT_NE(folder, nullptr);

  if (GetParam().followsLinks) {
    EXPECT_EQ(ChildNames(folder), (Lines{"dirlink", "sub"}));
    EXPECT_EQ(RemoteFiles(), (Lines{"filelink.txt", "plain.txt"}));
    EXPECT_EQ(Links(), Lines{});
    return;
  }
  EXPECT_EQ(ChildNames(folder), Lines{"sub"});
  EXPECT_EQ(RemoteFiles(), (Lines{"dirlink", "filelink.txt", "plain.txt"}));
  EXPECT_EQ(Links(), (Lines{"dirlink", "filelink.txt"}));

  // A double click on the link to a folder: the folder below, selected and shown.
  transfer->RemoteListView->setCurrentItem(ListItem("dirlink"));
  emit transfer->RemoteListView->itemDoubleClicked(ListItem("dirlink"), 0);
  ASSERT_TRUE(peers::WaitUntil([&] { return RemoteNode(Below("dirlink")) != nullptr; }));
  EXPECT_EQ(transfer->RemoteTreeView->currentItem(), RemoteNode(Below("dirlink")));
  EXPECT_EQ(RemoteFiles(), Lines{"inside.txt"});
  EXPECT_EQ(ChildNames(folder), (Lines{"dirlink", "sub"}));
  EXPECT_FALSE(state.ListingActive);

  // Enter on the link to a file, back in the folder: downloaded under the link's name.
  transfer->RemoteTreeView->setCurrentItem(folder);
  ASSERT_EQ(Links(), (Lines{"dirlink", "filelink.txt"}));
  transfer->RemoteListView->setCurrentItem(ListItem("filelink.txt"));
  QTest::keyClick(transfer->RemoteListView, Qt::Key_Return);
  EXPECT_EQ(ReadFileText(driveC.filePath("filelink.txt").toStdString()), "plain");
  EXPECT_EQ(state.LastErrorCode, 0);
  EXPECT_TRUE(TestDialogs().Messages().empty());
  EXPECT_EQ(ChildNames(folder), (Lines{"dirlink", "sub"})) << "a file adds no folder";

  // Enter on a file that is no link opens nothing.
  const std::size_t before = Dialogue().size();
  transfer->RemoteListView->setCurrentItem(ListItem("plain.txt"));
  QTest::keyClick(transfer->RemoteListView, Qt::Key_Return);
  EXPECT_EQ(Dialogue().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Peers, RemoteLinks,
                         ::testing::Values(LinkServer{"pyftpdlib", Make<peers::PyFtpdServer>, true},
                                           LinkServer{"vsftpd", Make<peers::VsftpdServer>, false},
                                           LinkServer{"proftpd", Make<peers::ProftpdServer>, false},
                                           LinkServer{"pureftpd", Make<peers::PureFtpdServer>, false},
                                           LinkServer{"inetutils", Make<peers::InetutilsFtpdServer>, false}),
                         [](const auto& info) { return std::string(info.param.name); });
