// The question about a server's certificate as the program asks it: Qt's
// dialog, with its own event loop, over the live windows of a connect.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "SessionWindows.h"
#include "platform/CertificateDialog.h"
#include "platform/Messages.h"
#include "platform/QtDialogs.h"
#include "session/TrustedCertificates.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestPlatform.h"

using peers::FakeFtpServer;
using peers::ServerIdentity;

namespace {

// Drives a connect with explicit TLS against a scripted fake server whose certificate is
// self-signed. The certificate question is answered in Qt's own dialog by a timer that fires
// inside that dialog's modal loop. The fixture installs QtCertificateQuestion as the program's
// dialogs: it counts the certificate questions and hands them to QtDialogs, and any other dialog
// fails the test. The destructor puts the previous dialogs back. One test trusts the certificate
// and checks that the session goes on to a listing over TLS and that the trust file keeps the
// certificate; the other ends the program while the dialog is open.
constexpr char kListing[] = "-rw-r--r--   1 owner    group           5 Mar 14 12:30 a.txt\r\n";

// The test's dialogs, but for the certificate question, which is Qt's.
class QtCertificateQuestion : public testsupport::ScriptedDialogs {
 public:
  platform::CertificateAnswer AskAboutCertificate(const platform::CertificateQuestion& question) override {
    ++asked;
    return qt.AskAboutCertificate(question);
  }
  platform::QtDialogs qt;
  int asked = 0;
};

class CertificateQuestion : public SessionWindows {
 protected:
  // dialogs is declared before previous, so it already exists when this initializer hands it to
  // SetDialogs.
  CertificateQuestion() : previous(platform::SetDialogs(dialogs)) {
    peers::TestAuthorityFile();
    dialogs->OnUnexpected = [](const std::string& what) { ADD_FAILURE() << "Unexpected dialog: " << what; };
    server.SetIdentity(identity);
    // SetIdentity comes first, so the TLS handshake that follows 234 presents the self-signed
    // certificate.
    server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
  }
  ~CertificateQuestion() override {
    platform::SetDialogs(previous);
    // Clears the application-terminated flag so that the next test starts with it cleared.
    platform::SetApplicationTerminated(false);
  }

  // Runs answer on the certificate question once it shows, inside its loop.
  void WhenAsked(std::function<void(platform::CertificateDialog&)> answer) {
    // The dialog runs its own modal loop inside ConnectButClick, so a parentless timer polls every
    // 5 ms for it to become the active modal widget.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
      auto* dialog = qobject_cast<platform::CertificateDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Stopping before answer runs keeps a nested event loop inside answer from running it twice;
      // deleteLater frees the timer once control is back in a loop.
      poll->stop();
      poll->deleteLater();
      answer(*dialog);
    });
    poll->start(5);
  }

  void ConnectWithExplicitTls() {
    server.Start();
    UseServer(server.Port(), "anna", "secret");
    login->EncryptionCB->setCurrentIndex(static_cast<int>(TFtpEncryption::ftpTlsExplicit));
    login->ConnectButClick();
  }

  std::string TrustFile() const { return session::TrustFilePath(profileFile); }

  std::shared_ptr<QtCertificateQuestion> dialogs = std::make_shared<QtCertificateQuestion>();
  std::shared_ptr<platform::Dialogs> previous;
  const ServerIdentity identity{ServerIdentity::Kind::SelfSigned};
  FakeFtpServer server;
};

}  // namespace

TEST_F(CertificateQuestion, TrustedFromNowOnTheConnectGoesOnAndTheSiteKeepsTheCertificate) {
  // After login, PBSZ 0 and PROT P ask for a protected data connection, and SecureData makes the
  // listing come over TLS.
  server.Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In").Expect("PBSZ 0")
      .Reply("200 Ok").Expect("PROT P").Reply("200 Ok").Expect("FEAT").Reply("211 No extensions").Expect("PWD")
      .Reply("257 \"/\"").Expect("CWD /")
      .Reply("250 Changed").Expect("PWD").Reply("257 \"/\"").Expect("EPSV")
      .Reply("229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)")
      .Expect("LIST").Reply("150 Here it comes").AcceptData().SecureData().SendData(kListing).CloseData()
      .Reply("226 Done");
  login->AutoDirCB->setChecked(false);
  // Passive mode fits the EPSV that the script expects.
  login->PassiveCB->setChecked(true);
  QString heading, fingerprint, reason;
  // Set up before the connect, so the timer is already polling when the dialog's loop starts.
  WhenAsked([&](platform::CertificateDialog& dialog) {
    heading = dialog.Heading->text();
    fingerprint = dialog.Fingerprint->text();
    reason = dialog.Reason->text();
    dialog.TrustFromNowOnButton->click();
  });
  ConnectWithExplicitTls();
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(dialogs->asked, 1);
  EXPECT_EQ(heading.toStdString(),
            "The server 127.0.0.1:" + std::to_string(server.Port()) + " sent a certificate that is not trusted.");
  EXPECT_EQ(fingerprint.toStdString(), identity.Fingerprint());
  EXPECT_EQ(reason, "self-signed certificate");
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(RemoteFiles(), std::vector<std::string>{"a.txt"}) << "listed over an encrypted data connection";
  const auto kept = session::FindTrustedCertificate(TrustFile(), "127.0.0.1", server.Port());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Fingerprint, identity.Fingerprint());
  // No scripted dialog was shown along the way.
  EXPECT_TRUE(TestDialogs().History().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CertificateQuestion, EndingTheProgramWhileItIsOpenCancelsItAndReachesNothingDestroyed) {
  WhenAsked([&](platform::CertificateDialog&) {
    // As the program's File/Exit does: the request ends, then every event loop.
    transfer->OnTerminate = [] { QCoreApplication::exit(0); };
    transfer->Exit1Click();
  });
  ConnectWithExplicitTls();
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(dialogs->asked, 1);
  EXPECT_FALSE(state.Connected);
  EXPECT_FALSE(login->FtpClient1->ControlConnected());
  const auto commands = server.Commands();
  // No USER reached the server: the session stopped at the certificate question.
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "USER anna"), commands.end());
  EXPECT_FALSE(session::FindTrustedCertificate(TrustFile(), "127.0.0.1", server.Port()));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(transfer->isVisible());
}
