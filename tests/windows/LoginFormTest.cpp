// The login window: its layout, profiles, anonymous log-in, the log, the texts
// of finished requests and the command-line URL.

#include <QDir>
#include <QRegularExpression>
#include <QScreen>

#include <optional>

#include "SessionWindows.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "session/RequestTexts.h"
#include "tests/support/FileText.h"
#include "tests/support/PortReservation.h"
#include "tests/support/TestPlatform.h"

using Lines = std::vector<std::string>;

namespace {

class LoginWindow : public SessionWindows {};

bool IsAnonymousPassword(const QString& password) {
  return QRegularExpression("^[a-t]{2}@[a-t]{3}\\.com$").match(password).hasMatch();
}

}  // namespace

TEST_F(LoginWindow, IsLaidOutAsDesigned) {
  EXPECT_EQ(login->windowTitle(), QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Login "));
  EXPECT_EQ(login->size(), QSize(502, 339));
  EXPECT_EQ(login->minimumSize(), login->maximumSize()) << "a fixed border";
  EXPECT_FALSE(login->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(login->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(login->parentWidget(), transfer.get()) << "stays above the transfer window";
  login->show();
  const QPoint centre = login->screen()->availableGeometry().center();
  EXPECT_LE((login->frameGeometry().center() - centre).manhattanLength(), 1);
  login->hide();

  EXPECT_EQ(login->PageControl1->tabText(0), "&Login information");
  EXPECT_EQ(login->PageControl1->tabText(1), "&Advanced settings");
  EXPECT_EQ(login->NewSiteBut->text(), "&New FTP Site");
  EXPECT_EQ(login->ConnectBut->text(), "&Connect");
  EXPECT_EQ(login->Button2->text(), "&Abort");
  EXPECT_EQ(login->SaveProfileCB->text(), "Save Changes");
  EXPECT_EQ(login->Anonymous->text(), "Anonymous");
  EXPECT_EQ(login->ForceLowerCB->text(), "Force Lowercase Filenames");
  EXPECT_EQ(login->AutoDirCB->text(), "Directory Listings");
  EXPECT_EQ(login->PassiveCB->text(), "Passive mode");
  EXPECT_EQ(login->PassiveCB->parentWidget(), login->TabSheet2) << "on the \"&Advanced settings\" page";
  EXPECT_EQ(login->EncryptionCB->parentWidget(), login->TabSheet2) << "beside the passive box";
  QStringList encryptions;
  for (int i = 0; i < login->EncryptionCB->count(); ++i) encryptions << login->EncryptionCB->itemText(i);
  EXPECT_EQ(encryptions, (QStringList{"Plain FTP", "FTP over TLS if the server offers it",
                                      "Require explicit FTP over TLS", "Require implicit FTP over TLS"}));
  EXPECT_FALSE(login->EncryptionCB->isEditable());
  // The page holds all of its controls.
  login->PageControl1->setCurrentIndex(1);
  for (QWidget* control : login->TabSheet2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(login->TabSheet2->rect().contains(control->geometry())) << control->objectName().toStdString();
  login->PageControl1->setCurrentIndex(0);
  for (const char* label : {"Host Address", "User Name", "Password", "FTP Port", "Initial Local Directory",
                            "Initial Remote Directory", "Encryption"}) {
    const auto labels = login->findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == label; }), 1) << label;
  }
  EXPECT_FALSE(login->SiteCB->isEditable());
  EXPECT_EQ(login->PasswordEdit->echoMode(), QLineEdit::Password);

  EXPECT_EQ(login->font().family(), "Arial");
  EXPECT_EQ(login->font().pixelSize(), 12);
  EXPECT_EQ(login->PageControl1->font().family(), "Comic Sans MS");
  EXPECT_EQ(login->HostNameEdit->font().family(), "Courier New");
  EXPECT_EQ(login->SiteCB->font().family(), "Courier New");
  EXPECT_TRUE(login->ConnectBut->font().bold());
  EXPECT_EQ(login->ConnectBut->font().family(), "Comic Sans MS");

  // At creation, without a profile file.
  EXPECT_TRUE(login->SaveProfileCB->isChecked());
  EXPECT_FALSE(login->ForceLowerCB->isChecked()) << "names differ by case on Linux";
  EXPECT_TRUE(login->AutoDirCB->isChecked());
  EXPECT_FALSE(login->PassiveCB->isChecked());
  EXPECT_EQ(login->EncryptionCB->currentText(), "Require explicit FTP over TLS");
  EXPECT_FALSE(login->Anonymous->isChecked());
  EXPECT_EQ(login->PortEdit->text(), "21");
  EXPECT_EQ(login->InitialLocalDirEdit->text(), "C:\\");
  EXPECT_EQ(login->SiteCB->count(), 0);
  EXPECT_EQ(login->StatusBar1->PanelCount(), 2);
  EXPECT_EQ(login->StatusBar1->PanelText(0), "Status:");
  EXPECT_EQ(login->StatusBar1->PanelText(1), "Not Connected");
  EXPECT_FALSE(state.Connected);
  EXPECT_FALSE(state.TransferActive);

  TFtpClient& client = *login->FtpClient1;
  EXPECT_EQ(client.parent(), login);
  EXPECT_EQ(client.Timeout(), 30);
  EXPECT_EQ(client.Port(), "ftp");
  EXPECT_TRUE(client.Binary());
  EXPECT_FALSE(client.MultiThreaded());
  EXPECT_FALSE(client.DisplayFlag());
  EXPECT_FALSE(client.DisplayFileFlag());
  EXPECT_EQ(client.ShareMode(), TFtpShareMode::ftpShareDenyWrite);
  EXPECT_FALSE(client.Passive());
}

TEST_F(LoginWindow, TheLogMasksThePasswordOnly) {
  login->MaskedPassword = "??????";
  const struct {
    const char* message;
    const char* logged;
  } cases[] = {
      {"> PASS secret", "> PASS ??????"}, {"> PASS ", "> PASS ??????"},
      {"> USER anna", "> USER anna"},     {"< 331 Password required for anna", "< 331 Password required for anna"},
      {"! PASSIVE", "! PASSIVE"},
  };
  transfer->Memo1->clear();
  Lines expected;
  for (const auto& c : cases) {
    std::string message = c.message;
    login->FtpClient1Display(login->FtpClient1, message);
    expected.push_back(c.logged);
  }
  EXPECT_EQ(Log(), expected);
}

TEST_F(LoginWindow, NewSiteAddsAProfileOnceWhateverTheCase) {
  login->HostNameEdit->setText("old.example.com");
  login->PortEdit->setText("2121");
  login->AutoDirCB->setChecked(false);
  login->PassiveCB->setChecked(true);
  login->ForceLowerCB->setChecked(true);
  TestDialogs().QueueInput("alpha");
  login->NewSiteButClick();
  EXPECT_EQ(login->SiteCB->count(), 1);
  EXPECT_EQ(login->SiteCB->currentText(), "ALPHA");
  EXPECT_EQ(login->HostNameEdit->text(), "");
  EXPECT_EQ(login->PortEdit->text(), "21");
  EXPECT_EQ(login->InitialLocalDirEdit->text(), "C:\\");
  EXPECT_TRUE(login->AutoDirCB->isChecked());
  EXPECT_FALSE(login->PassiveCB->isChecked());
  EXPECT_FALSE(login->ForceLowerCB->isChecked());
  EXPECT_EQ(platform::GetPrivateProfileStringA("Profiles", "Name0", "", profileFile), "ALPHA") << "saved";
  EXPECT_EQ(platform::GetPrivateProfileStringA("ALPHA", "ForceLower", "", profileFile), "0");

  login->HostNameEdit->setText("alpha.example.com");
  login->UpdateProfile();
  TestDialogs().QueueInput("beta");
  login->NewSiteButClick();
  login->HostNameEdit->setText("changed");

  // A name that differs only in case loads the existing profile.
  TestDialogs().QueueInput("Alpha");
  login->NewSiteButClick();
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Alpha already exists"});
  EXPECT_EQ(login->SiteCB->count(), 2);
  EXPECT_EQ(login->SiteCB->currentText(), "ALPHA");
  EXPECT_EQ(login->HostNameEdit->text(), "alpha.example.com");

  // Cancel changes nothing.
  TestDialogs().QueueInput("");
  login->NewSiteButClick();
  EXPECT_EQ(login->SiteCB->count(), 2);
  EXPECT_EQ(login->SiteCB->currentText(), "ALPHA");

  // Without "Save Changes" the new site is listed but not stored.
  login->SaveProfileCB->setChecked(false);
  TestDialogs().QueueInput("gamma");
  login->NewSiteButClick();
  EXPECT_EQ(login->SiteCB->currentText(), "GAMMA");
  EXPECT_EQ(platform::GetPrivateProfileStringA("GAMMA", "Port", "<none>", profileFile), "<none>");

  // Picking a site reads it.
  login->SiteCB->setCurrentIndex(0);
  login->SiteCBChange();
  EXPECT_EQ(login->HostNameEdit->text(), "alpha.example.com");
}

TEST_F(LoginWindow, AnonymousReplacesTheUserAndGivesItBack) {
  login->UserNameEdit->setText("anna");
  login->PasswordEdit->setText("secret");
  login->Anonymous->setChecked(true);
  EXPECT_EQ(login->UserNameEdit->text(), "Anonymous");
  EXPECT_FALSE(login->UserNameEdit->isEnabled());
  EXPECT_TRUE(IsAnonymousPassword(login->PasswordEdit->text())) << login->PasswordEdit->text().toStdString();
  EXPECT_FALSE(login->PasswordEdit->isEnabled());
  EXPECT_EQ(state.UrlUser, "anna");
  const QString generated = login->PasswordEdit->text();

  login->Anonymous->setChecked(false);
  EXPECT_EQ(login->UserNameEdit->text(), "anna");
  EXPECT_TRUE(login->UserNameEdit->isEnabled());
  EXPECT_TRUE(login->PasswordEdit->isEnabled());
  EXPECT_EQ(login->PasswordEdit->text(), generated) << "the generated password stays";

  // With no user to give back, "Anonymous" stays.
  login->UserNameEdit->clear();
  login->Anonymous->setChecked(true);
  login->Anonymous->setChecked(false);
  EXPECT_EQ(login->UserNameEdit->text(), "Anonymous");
}

TEST_F(LoginWindow, ConnectSavesTheProfileThatAFreshWindowReadsBack) {
  peers::PortReservation closed;
  std::string error;
  ASSERT_TRUE(closed.Reserve(error)) << error;
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(closed.Port()));
  login->UserNameEdit->setText("anna");
  login->PasswordEdit->setText("sécret");
  login->InitialLocalDirEdit->setText("C:\\MISSING");
  login->InitialDirEdit->setText("/pub");
  login->ForceLowerCB->setChecked(false);
  login->PassiveCB->setChecked(true);
  login->EncryptionCB->setCurrentIndex(static_cast<int>(TFtpEncryption::ftpTlsIfOffered));
  // No site shown: the name is asked for.
  TestDialogs().QueueInput("home");
  login->ConnectButClick();
  EXPECT_EQ(TestDialogs().Messages(),
            (Lines{"Error - can not select C:\\MISSING", "Error: Could not connect to host. "}));
  EXPECT_EQ(login->SiteCB->currentText(), "HOME");
  EXPECT_TRUE(login->FtpClient1->Passive()) << "the session's requests use the box";
  EXPECT_EQ(login->FtpClient1->Encryption(), TFtpEncryption::ftpTlsIfOffered) << "and the drop-down";

  DestroyWindows();
  CreateWindows();
  EXPECT_EQ(login->SiteCB->currentText(), "HOME");
  EXPECT_EQ(login->HostNameEdit->text(), "127.0.0.1");
  EXPECT_EQ(login->PortEdit->text(), QString::number(closed.Port()));
  EXPECT_EQ(login->UserNameEdit->text(), "anna");
  EXPECT_EQ(login->PasswordEdit->text(), "sécret");
  EXPECT_EQ(login->InitialLocalDirEdit->text(), "C:\\MISSING");
  EXPECT_EQ(login->InitialDirEdit->text(), "/pub");
  EXPECT_FALSE(login->ForceLowerCB->isChecked());
  EXPECT_TRUE(login->AutoDirCB->isChecked());
  EXPECT_TRUE(login->PassiveCB->isChecked());
  EXPECT_EQ(login->EncryptionCB->currentText(), "FTP over TLS if the server offers it");
  EXPECT_FALSE(login->FtpClient1->Passive()) << "until the next connect";
  EXPECT_NE(platform::GetPrivateProfileStringA("HOME", "Password", "", profileFile), "sécret") << "enciphered";
}

TEST_F(LoginWindow, ConnectOpensTheInitialLocalDirectory) {
  ASSERT_TRUE(QDir(driveC.path()).mkpath("Data/Work"));
  // The tree reads a folder once; this one must be there from the start.
  DestroyWindows();
  CreateWindows();
  peers::PortReservation closed;
  std::string error;
  ASSERT_TRUE(closed.Reserve(error)) << error;
  login->SaveProfileCB->setChecked(false);
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(closed.Port()));
  login->InitialLocalDirEdit->setText("c:\\data\\work");
  login->ConnectButClick();
  EXPECT_EQ(TestDialogs().Messages(), Lines{"Error: Could not connect to host. "});
  EXPECT_EQ(transfer->LocalDirTree->GetSelectedPath(), "C:\\DATA\\WORK\\");
  EXPECT_EQ(transfer->LocalDirTree->InitialDirectory(), "c:\\data\\work");
  char current[300] = {};
  platform::GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(QString(current).toUpper(), "C:\\DATA\\WORK");
  // The log starts afresh with the connect.
  EXPECT_EQ(Log().front(), "Connecting to 127.0.0.1 ...");
}

TEST_F(LoginWindow, ProfileErrorsStopTheConnect) {
  std::vector<std::string> reported;
  const auto previous =
      platform::SetApplicationExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText("twenty-one");
  TestDialogs().QueueInput("home");
  login->ConnectBut->click();
  platform::SetApplicationExceptionHandler(previous);
  EXPECT_EQ(reported, Lines{"'twenty-one' is not a valid integer value"});
  EXPECT_EQ(login->SiteCB->currentText(), "HOME");
  EXPECT_EQ(Log(), Lines{"Memo1"}) << "nothing was connected";
}

TEST(RequestTexts, NameEveryKindAndTheMessageOfEachFailure) {
  EXPECT_EQ(LookupRequest(TFtpRequest::none), "none");
  EXPECT_EQ(LookupRequest(static_cast<TFtpRequest>(5)), "ConnectAsync");
  EXPECT_EQ(LookupRequest(TFtpRequest::TypeSetAsync), "TypeSetAsync");
  EXPECT_EQ(LookupRequest(static_cast<TFtpRequest>(39)), "RestartGetAsync");
  EXPECT_EQ(LookupRequest(static_cast<TFtpRequest>(40)), "unknown");
  EXPECT_EQ(LookupRequest(static_cast<TFtpRequest>(-1)), "unknown");

  const struct {
    std::uint16_t error;
    const char* errorMessage;
    std::optional<std::string> shown;
  } cases[] = {
      {226, "226 Done", std::nullopt},
      {426, "426 Timeout", std::nullopt},
      {550, "550 No such file", std::nullopt},
      {421, "421 Bye", "Error =  (421 Bye)"},
      {421, "", "Too many connections on this account. Goodbye."},
      {500, "500 What?", "Error =  (500 What?)"},
      {500, "", "Too many connections on this account. Goodbye."},
      {501, "501 Ratio", "Error =  (501 Ratio)"},
      {501, "", "Error: Ratio exceeded. "},
      {10061, "ignored", "Error: Could not connect to host. "},
      {530, "530 Login incorrect.", "Error =  (530 Login incorrect.)"},
      {10054, "", "Error =  ()"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(session::FailureMessage(c.error, c.errorMessage), c.shown) << c.error << " " << c.errorMessage;
}

TEST_F(LoginWindow, TheCommandLineUrlFillsTheSessionOrIsRefused) {
  state.CommandLine = {"FTP://anna:p%40ss@ftp.example.com:2121/pub/docs/read.me", "C:\\read.me"};
  EXPECT_TRUE(login->ParseFtpUrl());
  EXPECT_EQ(state.UrlUser, "anna");
  EXPECT_EQ(state.UrlPassword, "p@ss");
  EXPECT_EQ(state.UrlHost, "ftp.example.com");
  EXPECT_EQ(state.UrlPort, "2121");
  EXPECT_EQ(state.UrlDir, "/pub/docs");
  EXPECT_EQ(state.UrlFile, "read.me");
  EXPECT_TRUE(TestDialogs().Messages().empty());

  // No profile speaks for a command-line start: the command line chooses the mode.
  for (const bool passive : {true, false}) {
    login->PassiveCB->setChecked(!passive);
    state.CommandLinePassive = passive;
    EXPECT_TRUE(login->ParseFtpUrl());
    EXPECT_EQ(login->PassiveCB->isChecked(), passive);
  }

  session::SessionState fresh;
  state = fresh;
  state.CommandLine = {"http://ftp.example.com/pub"};
  EXPECT_FALSE(login->ParseFtpUrl());
  EXPECT_EQ(TestDialogs().Messages(), Lines{"\"http://ftp.example.com/pub\" is not an ftp:// address."});
  state.CommandLine = {"sftp://anna:secret@ftp.example.com/pub"};
  EXPECT_FALSE(login->ParseFtpUrl());
  EXPECT_EQ(TestDialogs().Messages().back(), "\"sftp://anna:****@ftp.example.com/pub\" is not an ftp:// address.")
      << "a password is shown in no message";
  EXPECT_EQ(state.UrlHost, "");
  EXPECT_EQ(state.UrlUser, "");

  // The command line chooses the encryption too, whatever the site shown
  // before: ftps:// implicit TLS (on port 990 unless given), --tls explicit
  // TLS required, else plain FTP. The start fills the fields from it.
  const struct {
    const char* url;
    bool tls;
    TFtpEncryption encryption;
    const char* port;
  } starts[] = {
      {"ftp://ftp.example.com/pub", false, TFtpEncryption::ftpPlain, "21"},
      {"ftp://ftp.example.com/pub", true, TFtpEncryption::ftpTlsExplicit, "21"},
      {"ftps://ftp.example.com/pub", false, TFtpEncryption::ftpTlsImplicit, "990"},
      {"FTPS://ftp.example.com:2990/pub", true, TFtpEncryption::ftpTlsImplicit, "2990"},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(std::string(start.url) + (start.tls ? " --tls" : ""));
    TestDialogs().Clear();
    state = fresh;
    state.CommandLine = {start.url};
    state.CommandLineTls = start.tls;
    login->EncryptionCB->setCurrentIndex(start.encryption == TFtpEncryption::ftpPlain ? 3 : 0);
    login->PortEdit->setText("4021");
    transfer->Timer1Timer();
    EXPECT_EQ(login->EncryptionCB->currentIndex(), static_cast<int>(start.encryption));
    EXPECT_EQ(login->PortEdit->text(), start.port);
    EXPECT_EQ(login->HostNameEdit->text(), "ftp.example.com");
    EXPECT_EQ(login->SiteCB->currentText(), "UNTITLED");
    EXPECT_TRUE(TestDialogs().History().empty());
  }
}

TEST_F(LoginWindow, TheEncryptionIsTheSitesAndImplicitTlsTakesItsOwnPortInsteadOf21) {
  // Choosing implicit TLS turns the usual FTP port into implicit TLS's, and
  // choosing anything else turns it back; other ports stay as typed.
  const struct {
    const char* port;
    TFtpEncryption chosen;
    const char* shown;
  } choices[] = {
      {"21", TFtpEncryption::ftpTlsImplicit, "990"},     {"2121", TFtpEncryption::ftpTlsImplicit, "2121"},
      {"990", TFtpEncryption::ftpTlsImplicit, "990"},    {"990", TFtpEncryption::ftpTlsExplicit, "21"},
      {"990", TFtpEncryption::ftpTlsIfOffered, "21"},    {"990", TFtpEncryption::ftpPlain, "21"},
      {"21", TFtpEncryption::ftpTlsExplicit, "21"},      {"8990", TFtpEncryption::ftpPlain, "8990"},
  };
  for (const auto& c : choices) {
    login->PortEdit->setText(c.port);
    const int index = static_cast<int>(c.chosen);
    login->EncryptionCB->setCurrentIndex(index);
    emit login->EncryptionCB->activated(index);
    EXPECT_EQ(login->PortEdit->text().toStdString(), c.shown) << c.port << " -> " << index;
  }

  // Reading a site shows its port as stored; a site stored before the choice existed is plain.
  DestroyWindows();
  WriteFileText(profileFile,
                "[Profiles]\nName0=ODD\nName1=OLD\n[ODD]\nHostName=odd\nPort=21\nEncryption=3\n"
                "[OLD]\nHostName=old\nPort=990\n");
  CreateWindows();
  EXPECT_EQ(login->SiteCB->currentText().toStdString(), "ODD");
  EXPECT_EQ(login->EncryptionCB->currentText().toStdString(), "Require implicit FTP over TLS");
  EXPECT_EQ(login->PortEdit->text().toStdString(), "21");
  login->SiteCB->setCurrentIndex(1);
  login->SiteCBChange();
  EXPECT_EQ(login->EncryptionCB->currentText().toStdString(), "Plain FTP");
  EXPECT_EQ(login->PortEdit->text().toStdString(), "990");

  // A new site requires explicit TLS, on the usual port.
  login->EncryptionCB->setCurrentIndex(3);
  TestDialogs().QueueInput("new");
  login->NewSiteButClick();
  EXPECT_EQ(login->EncryptionCB->currentText().toStdString(), "Require explicit FTP over TLS");
  EXPECT_EQ(login->PortEdit->text().toStdString(), "21");
  EXPECT_EQ(platform::GetPrivateProfileStringA("NEW", "Encryption", "", profileFile), "2");
}
