// The user's encrypted session: a site that requires explicit TLS, on a
// server whose certificate is its own (self-signed), answered for real in the
// certificate question, then connected to again without a question.

#include <QFile>

#include "net/TlsCertificate.h"
#include "session/Profiles.h"
#include "session/TrustedCertificates.h"
#include "tests/e2e/UserFlow.h"
#include "tests/support/DemoServer.h"

namespace {

const QString kQuestionTitle = "Server Certificate";

// The value a dialog shows right of its caption ("SHA-256:"), on the same line.
QString RowValue(const ProgramScreen& s, int dialog, const QString& caption) {
  const int label = dialog < 0 ? -1 : s.Snapshot().Find("label", caption, dialog);
  if (label < 0) return {};
  const QRect row = s.At(label).box;
  for (int value : s.Snapshot().FindAll("label", std::nullopt, dialog)) {
    const QRect box = s.At(value).box;
    if (value != label && box.left() > row.right() && box.top() <= row.center().y() && row.center().y() <= box.bottom())
      return s.At(value).name;
  }
  return {};
}

int Count(const QString& log, const QString& part) { return static_cast<int>(log.count(part)); }

}  // namespace

// 8. A site that requires TLS meets a certificate nobody vouches for: the
// user reads its fingerprint, trusts it from now on, and the next connect
// asks nothing.
TEST_F(UserFlow, ASelfSignedCertificateTrustedFromNowOnIsNotAskedAboutAgain) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  const auto certificate = ReadCertificateFile(server.CertificateFile().toStdString());
  ASSERT_TRUE(certificate);
  ASSERT_TRUE(AddSite("SECURE", server.Port(), "demo", "demo", {"--encryption", "2"}));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();

  // The site's encryption shows on the page of advanced settings.
  ASSERT_TRUE(See(
      "the login window with the site",
      [](const ProgramScreen& s) {
        const int login = s.LoginWindow();
        return login >= 0 && s.Snapshot().Find("combo box", QString("SECURE"), login) >= 0 &&
               s.Snapshot().Find("page tab", QString("Advanced settings"), login) >= 0;
      },
      kStartMs));
  ASSERT_TRUE(Click(screen.Snapshot().Find("page tab", QString("Advanced settings"), screen.LoginWindow())));
  ASSERT_TRUE(See("the site's encryption", [](const ProgramScreen& s) {
    return s.Snapshot().Find("combo box", QString("Require explicit FTP over TLS"), s.LoginWindow()) >= 0;
  }));
  Screenshot("advanced-settings");
  ASSERT_TRUE(Click(screen.Snapshot().Find("page tab", QString("Login information"), screen.LoginWindow())));
  ASSERT_TRUE(See("the site's login information", [](const ProgramScreen& s) {
    return s.Snapshot().Find("combo box", QString("SECURE"), s.LoginWindow()) >= 0;
  }));

  // The question, over the login window, before anything of the log-in is sent.
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "Connect")));
  const auto question = [](const ProgramScreen& s) { return s.Window(kQuestionTitle); };
  ASSERT_TRUE(See("the certificate question", [&](const ProgramScreen& s) {
    return s.DialogButton(question(s), "Trust it for this site from now on") >= 0 &&
           !RowValue(s, question(s), "SHA-256:").isEmpty();
  }));
  Screenshot("certificate-question");
  EXPECT_EQ(RowValue(screen, question(screen), "SHA-256:").toStdString(), certificate->Fingerprint)
      << "the user compares the fingerprint with the server's";
  EXPECT_EQ(RowValue(screen, question(screen), "Subject:").toStdString(), certificate->Subject);
  EXPECT_EQ(RowValue(screen, question(screen), "Reason:"), "self-signed certificate");
  EXPECT_FALSE(screen.Log().contains("> USER")) << "nothing of the log-in before the certificate is accepted";

  ASSERT_TRUE(Click(screen.DialogButton(question(screen), "Trust it for this site from now on")));
  ASSERT_TRUE(See("the server's folders and files over TLS", [&](const ProgramScreen& s) {
    return question(s) < 0 && s.Status() == "Connected" && !s.Items(s.RemoteTree()).isEmpty() &&
           !s.Names(s.RemoteList()).isEmpty();
  }));
  EXPECT_EQ(screen.Names(screen.RemoteList()), QStringList{"readme.txt"});
  EXPECT_EQ(Count(screen.Log(), "! TLS session: TLSv1."), 1) << "version and cipher, once";
  EXPECT_TRUE(screen.Log().contains("> PASS ????"));
  EXPECT_FALSE(screen.Log().contains("PASS demo"));
  EXPECT_TRUE(screen.Log().contains("< 200 Protection set to Private"));
  const auto kept = session::FindTrustedCertificate(
      session::TrustFilePath(ProfileFile().toStdString()), "127.0.0.1", server.Port());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Fingerprint, certificate->Fingerprint);

  // Again, after leaving the server: the certificate is the site's now, and
  // a question would hold the connect up.
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "Abort")));
  ASSERT_TRUE(See("the session ended", [](const ProgramScreen& s) { return s.Status() == "Not Connected"; }));
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "Connect")));
  bool asked = false;
  ASSERT_TRUE(See("the server's files again", [&](const ProgramScreen& s) {
    asked = asked || question(s) >= 0;
    return s.Status() == "Connected" && s.Log().contains("Done (request=DirAsync  error code=0)") &&
           !s.Names(s.RemoteList()).isEmpty();
  }));
  EXPECT_FALSE(asked);
  EXPECT_TRUE(screen.Log().startsWith("Connecting to 127.0.0.1 ...")) << "the log of the new session";
  EXPECT_EQ(Count(screen.Log(), "! TLS session: TLSv1."), 1);
  Screenshot("connected-again");

  // The login window, still in front, is closed.
  ASSERT_TRUE(See("the login window in front", [](const ProgramScreen& s) {
    return s.LoginWindow() >= 0 && s.At(s.LoginWindow()).Has("active");
  }));
  ASSERT_TRUE(Keys({"alt+F4"}));
  ASSERT_TRUE(See("the login window closed",
                  [](const ProgramScreen& s) { return s.LoginWindow() < 0 && s.TransferWindow() >= 0; }));
}
