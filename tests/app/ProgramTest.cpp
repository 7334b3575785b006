// The program as it starts and ends: its windows in order, the start-up step
// with none, one and two arguments, and every way out saving the profile list.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/About.h"
#include "platform/Drives.h"
#include "platform/Messages.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileText.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestPlatform.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

class Program : public ::testing::Test {
 protected:
  Program()
      : profileFile(temp.filePath("KavosFTP.ini").toStdString()),
        runtimeDir("XDG_RUNTIME_DIR", temp.path().toStdString()),
        savedCurrentDir(QDir::currentPath()) {
    platform::SetDrives({{'C', driveC.path().toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001}});
  }
  ~Program() override {
    program.reset();
    platform::SetApplicationTerminated(false);
    QDir::setCurrent(savedCurrentDir);
  }
  void Start(const std::vector<std::string>& arguments) {
    program = std::make_unique<TProgram>(arguments, profileFile);
    login = program->Form1;
    transfer = program->TransferForm.get();
  }
  // Closes the login window whenever it shows, counting.
  void CloseLoginWhenShown() {
    QObject::connect(&closeLogin, &QTimer::timeout, login, [this] {
      if (!login->isVisible()) return;
      ++loginShown;
      login->reject();
    });
    closeLogin.start(10);
  }

  QTemporaryDir temp, driveC;
  std::string profileFile;
  std::unique_ptr<TProgram> program;
  TForm1* login = nullptr;
  TTransferForm* transfer = nullptr;
  QTimer closeLogin;
  int loginShown = 0;
  testsupport::ScopedEnv runtimeDir;
  QString savedCurrentDir;
};

}  // namespace

TEST_F(Program, CreatesItsWindowsInOrderAndBindsThem) {
  Start({});
  ASSERT_NE(program->AboutForm, nullptr);
  const QObjectList children = transfer->children();
  EXPECT_LT(children.indexOf(program->AboutForm), children.indexOf(login)) << "the About window before the login window";
  TestDialogs().Clear();
  // Help/About shows the About window modally, once the menu's own handling of the click has returned.
  QTimer closeAbout;
  QObject::connect(&closeAbout, &QTimer::timeout, program->AboutForm, [this] {
    if (program->AboutForm->isVisible()) program->AboutForm->OKBtn->click();
  });
  closeAbout.start(10);
  transfer->About1->trigger();
  EXPECT_FALSE(program->AboutForm->isVisible());
  EXPECT_TRUE(peers::WaitUntil([this] { return program->AboutForm->result() == QDialog::Accepted; }));
}

TEST_F(Program, WithoutArgumentsTheLoginWindowFollowsTheFirstShow) {
  Start({});
  login->HostNameEdit->setText("ftp.example.net");
  CloseLoginWhenShown();
  transfer->show();
  EXPECT_EQ(transfer->windowTitle(),
            QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  ftp.example.net"));
  EXPECT_TRUE(transfer->Timer1.isActive());
  EXPECT_EQ(loginShown, 0);
  ASSERT_TRUE(peers::WaitUntil([&] { return loginShown > 0; }));
  EXPECT_FALSE(transfer->Timer1.isActive()) << "the start-up step runs once";
  transfer->hide();
  transfer->show();
  peers::Settle(400);
  EXPECT_EQ(loginShown, 1);
}

TEST_F(Program, OneArgumentFillsTheLoginFieldsAndNothingElse) {
  Start({"ftp://anna:pw@ftp.example.net:2121/pub/docs"});
  CloseLoginWhenShown();
  transfer->Timer1Timer();
  EXPECT_EQ(login->HostNameEdit->text(), "ftp.example.net");
  EXPECT_EQ(login->PortEdit->text(), "2121");
  EXPECT_EQ(login->UserNameEdit->text(), "anna");
  EXPECT_EQ(login->PasswordEdit->text(), "pw");
  EXPECT_EQ(login->InitialDirEdit->text(), "/pub/docs");
  EXPECT_EQ(login->SiteCB->currentText(), "UNTITLED");
  EXPECT_EQ(login->SiteCB->findText("UNTITLED"), login->SiteCB->count() - 1);
  peers::Settle(50);
  EXPECT_EQ(loginShown, 0);
  EXPECT_FALSE(program->State.Connected);
  EXPECT_TRUE(TestDialogs().History().empty());
  // The user goes on with New, which shows the login window on the URL's server.
  transfer->SpeedButton6->click();
  EXPECT_EQ(loginShown, 1);
  EXPECT_EQ(login->HostNameEdit->text(), "ftp.example.net");
  EXPECT_EQ(login->SiteCB->currentText(), "UNTITLED");
}

TEST_F(Program, AnArgumentThatIsNoFtpUrlStartsAsWithoutArguments) {
  Start({"http://example.net/file.txt", "copy.txt"});
  CloseLoginWhenShown();
  transfer->Timer1Timer();
  EXPECT_EQ(TestDialogs().Messages(), std::vector<std::string>{"\"http://example.net/file.txt\" is not an ftp:// address."});
  EXPECT_EQ(loginShown, 1);
  EXPECT_TRUE(login->HostNameEdit->text().isEmpty());
}

TEST_F(Program, TwoArgumentsDownloadTheFileWhereverItIsTypedAndTheProgramStaysOpen) {
  peers::PyFtpdServer server;
  ASSERT_TRUE(server.Start());
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 1);
  ASSERT_TRUE(server.WriteFile("pub/data.bin", QByteArray::fromStdString(bytes)));
  const std::string url = "ftp://kavo:Secret-42@127.0.0.1:" + std::to_string(server.Port()) + "/pub/data.bin";
  QDir(driveC.path()).mkpath("work/sub");
  QDir(driveC.path()).mkpath("DL");
  QDir::setCurrent(driveC.filePath("work"));
  const struct {
    std::string typed;
    QString saved;        // below drive C:
    std::string folder;   // selected in the local tree
  } cases[] = {{"sub/relative.bin", "work/sub/relative.bin", "C:\\WORK\\SUB\\"},
               {"bare.bin", "work/bare.bin", "C:\\WORK\\"},
               {driveC.filePath("DL/absolute.bin").toStdString(), "DL/absolute.bin", "C:\\DL\\"},
               {"C:\\DL\\drive.bin", "DL/drive.bin", "C:\\DL\\"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QDir::setCurrent(driveC.filePath("work"));
    Start({url, c.typed});
    transfer->show();
    transfer->Timer1.stop();
    transfer->Timer1Timer();
    EXPECT_TRUE(ReadFileText(driveC.filePath(c.saved).toStdString()) == bytes);
    EXPECT_EQ(transfer->LocalDirTree->GetSelectedPath(), c.folder);
    EXPECT_TRUE(program->State.Connected) << "the session stays";
    EXPECT_TRUE(transfer->isVisible());
    EXPECT_FALSE(program->State.ListingActive);
    EXPECT_TRUE(login->SaveProfileCB->isChecked()) << "restored";
    EXPECT_EQ(transfer->StatusBar1->PanelText(1), "Connected");
    EXPECT_TRUE(TestDialogs().Messages().empty());
    program.reset();
  }
  EXPECT_EQ(ReadFileText(profileFile).find("127.0.0.1"), std::string::npos) << "the site is not stored";
}

TEST_F(Program, EveryWayOutEndsTheLoopAndSavesTheProfileList) {
  const struct {
    const char* way;
    std::function<void(TTransferForm*)> leave;
  } ways[] = {{"Exit", [](TTransferForm* t) { t->SpeedButton5->click(); }},
              {"File/Exit", [](TTransferForm* t) { t->Exit1->trigger(); }},
              {"close button", [](TTransferForm* t) { t->close(); }}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    QFile::remove(QString::fromStdString(profileFile));
    platform::SetApplicationTerminated(false);
    Start({});
    login->SiteCB->addItem("MYSITE");
    QTimer::singleShot(0, transfer, [&] { w.leave(transfer); });
    EXPECT_EQ(program->Run(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(profileFile))) << "saved when the login window goes";
    program.reset();
    EXPECT_NE(ReadFileText(profileFile).find("MYSITE"), std::string::npos);
  }
}

TEST_F(Program, TheEndOfTheDesktopSessionSavesTheProfileList) {
  Start({"ftp://ftp.example.net/"});
  transfer->Timer1Timer();
  program->SaveBeforeSessionEnds();
  EXPECT_NE(ReadFileText(profileFile).find("UNTITLED"), std::string::npos);
}
