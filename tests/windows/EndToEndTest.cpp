// A whole session through the real windows against vsftpd: a site profile
// saved and picked again, a remote folder opened, two remote files dragged
// onto the local list, a local file dragged onto the remote list. The drags
// are carried out by the lists' drop handler, as the lists call it.

#include <QDir>

#include "tests/support/FileText.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VsftpdServer.h"
#include "tests/windows/SessionWindows.h"
#include "windows/Katalogstyrning.h"

using Lines = std::vector<std::string>;

namespace {

std::string Bytes(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 256);
  return bytes;
}

// The lines of log that are expected, in this order, others between them allowed.
::testing::AssertionResult InOrder(const Lines& log, const Lines& expected) {
  auto at = log.begin();
  for (const std::string& line : expected) {
    at = std::find(at, log.end(), line);
    if (at == log.end()) return ::testing::AssertionFailure() << "missing, or out of order: \"" << line << "\"";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

class EndToEnd : public SessionWindows {
 protected:
  void Select(QTreeWidget* list, const Lines& names) {
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      for (const std::string& name : names)
        if (RemoteName(list->topLevelItem(i)) == name) list->topLevelItem(i)->setSelected(true);
  }
  peers::VsftpdServer server;
};

}  // namespace

TEST_F(EndToEnd, ConnectBrowseAndDragFilesBothWays) {
  const std::string one = "one line\r\n", two = Bytes(300000, 7), local = Bytes(150000, 3);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.WriteFile("pub/one.txt", QByteArray::fromStdString(one)));
  ASSERT_TRUE(server.WriteFile("pub/Two.BIN", QByteArray::fromStdString(two)));
  WriteFileText(driveC.filePath("Local.dat").toStdString(), local);

  // A site profile, saved, and picked from the list by a new start.
  TestDialogs().QueueInput("Vsftpd");
  login->NewSiteButClick();
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(server.Port()));
  login->UserNameEdit->setText(QString::fromStdString(server.UserName()));
  login->PasswordEdit->setText(QString::fromStdString(server.Password()));
  login->ForceLowerCB->setChecked(true);  // stored with the site, and names lower-cased both ways
  login->EncryptionCB->setCurrentIndex(static_cast<int>(TFtpEncryption::ftpPlain));  // a server without TLS
  login->UpdateProfile();
  DestroyWindows();
  CreateWindows();
  login->SiteCB->setCurrentIndex(login->SiteCB->findText("VSFTPD"));
  login->SiteCBChange();
  ASSERT_EQ(login->HostNameEdit->text(), "127.0.0.1");
  login->ConnectButClick();
  ASSERT_TRUE(state.Connected);

  // The remote folder, opened.
  QTreeWidgetItem* pub = RemoteNode("/pub");
  ASSERT_NE(pub, nullptr);
  transfer->RemoteTreeView->setCurrentItem(pub);
  ASSERT_EQ(RemoteFiles(), (Lines{"one.txt", "Two.BIN"}));

  // Two remote files onto the local list.
  Select(transfer->RemoteListView, {"one.txt", "Two.BIN"});
  transfer->RemoteListViewDragDrop(transfer->LocalListView, transfer->RemoteListView);
  EXPECT_TRUE(ReadFileText(driveC.filePath("one.txt").toStdString()) == one);
  EXPECT_TRUE(ReadFileText(driveC.filePath("two.bin").toStdString()) == two);

  // A local file onto the remote list, in the folder that takes uploads.
  QTreeWidgetItem* upload = RemoteNode(server.WritableDir());
  ASSERT_NE(upload, nullptr);
  transfer->RemoteTreeView->setCurrentItem(upload);
  Select(transfer->LocalListView, {"Local.dat"});
  transfer->RemoteListViewDragDrop(transfer->RemoteListView, transfer->LocalListView);
  EXPECT_TRUE(ReadFileText(QDir(server.Root()).filePath("upload/local.dat").toStdString()) == local);
  EXPECT_EQ(RemoteFiles(), Lines{"local.dat"}) << "the folder listed again";

  EXPECT_TRUE(InOrder(Log(), {"Connecting to 127.0.0.1 ...",
                              "Connected",
                              "> USER " + server.UserName(),
                              "Done (request=ConnectAsync  error code=0)",
                              "> CWD /pub",
                              "Done (request=DirAsync  error code=0)",
                              "Filenames count: 2",
                              "get Two.BIN C:\\two.bin",
                              "> RETR Two.BIN",
                              "Done (request=GetAsync  error code=0)",
                              "get one.txt C:\\one.txt",
                              "> RETR one.txt",
                              "Done (request=GetAsync  error code=0)",
                              "> CWD /upload",
                              "put C:\\Local.dat local.dat",
                              "> STOR local.dat",
                              "Done (request=PutAsync  error code=0)",
                              "Done (request=DirAsync  error code=0)"}));
  EXPECT_TRUE(TestDialogs().Messages().empty());
}
