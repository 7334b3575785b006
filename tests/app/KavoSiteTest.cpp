// kavo-site run as a program on profile files beside a stand-in program file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

#include "platform/Ini.h"
#include "session/Profiles.h"
#include "session/TrustedCertificates.h"
#include "tests/support/FileText.h"
#include "tests/support/TestCertificates.h"

namespace {

class KavoSite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    WriteFileText(Program(), "");
  }

  std::string Program() const { return dir_.filePath("client").toStdString(); }
  std::string ProfileFile() const { return dir_.filePath("client.ini").toStdString(); }
  std::string TrustFile() const { return dir_.filePath("client-certificates.ini").toStdString(); }
  std::string Encryption(const std::string& site) const {
    return platform::GetPrivateProfileStringA(site, "Encryption", "<none>", ProfileFile());
  }

  // Runs the tool on the stand-in program; its exit code, with stderr in error.
  int Run(QStringList arguments, std::string& error) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KAVO_DRIVES", "C=" + dir_.path());
    tool.setProcessEnvironment(environment);
    arguments.prepend(QString::fromStdString(Program()));
    tool.start(QCoreApplication::applicationDirPath() + "/kavo-site", arguments);
    if (!tool.waitForFinished(30000)) return -1;
    error = tool.readAllStandardError().toStdString();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  }

  QTemporaryDir dir_;
};

const char kUserSites[] =
    "; my sites\n"
    "[Profiles]\nName0=HOME\nName1=WORK\n"
    "[LastUsed]\nProfile=1\n"
    "[HOME]\nHostName=home.example\nPassword=c7putQ==\n"
    "[WORK]\nHostName=work.example\nPort=2121\n";

TEST_F(KavoSite, AddsTheProfileBesideTheUsersSitesAndShowsItFirst) {
  WriteFileText(ProfileFile(), kUserSites);
  std::string error;
  ASSERT_EQ(Run({"demo", "--host", "127.0.0.1", "--port", "40021", "--user", "demo", "--password", "s\xc3\xa9same",
                 "--remote-dir", "/pub", "--local-dir", dir_.filePath("downloads"), "--passive"},
                error),
            0)
      << error;

  // The user's lines stay as they were; the list gains the name, which is last used.
  const std::string text = ReadFileText(ProfileFile());
  EXPECT_TRUE(text.starts_with("; my sites\n[Profiles]\nName0=HOME\nName1=WORK\nName2=DEMO\n[LastUsed]\nProfile=2\n"
                               "[HOME]\nHostName=home.example\nPassword=c7putQ==\n"
                               "[WORK]\nHostName=work.example\nPort=2121\n"))
      << text;

  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile());
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"HOME", "WORK", "DEMO"}));
  EXPECT_EQ(view.SiteCB.Text(), "DEMO");
  EXPECT_EQ(view.HostNameEdit, "127.0.0.1");
  EXPECT_EQ(view.PortEdit, "40021");
  EXPECT_EQ(view.UserNameEdit, "demo");
  EXPECT_EQ(view.PasswordEdit, "s\xc3\xa9same");
  EXPECT_EQ(view.InitialDirEdit, "/pub");
  EXPECT_EQ(view.InitialLocalDirEdit, "C:\\downloads");
  EXPECT_TRUE(view.PassiveCB);
  EXPECT_TRUE(view.AutoDirCB);
  EXPECT_FALSE(view.ForceLowerCB) << "names differ by case on Linux";

  session::ReadProfile(view, "HOME", ProfileFile());
  EXPECT_EQ(view.HostNameEdit, "home.example");
  EXPECT_EQ(view.PasswordEdit, "demo") << "the user's password is kept";
}

TEST_F(KavoSite, AGivenProfileIsUpdatedInItsPlaceWhateverTheCaseOfItsName) {
  WriteFileText(ProfileFile(), kUserSites);
  std::string error;
  ASSERT_EQ(Run({"Work", "--host", "127.0.0.1", "--port", "40021"}, error), 0) << error;
  ASSERT_EQ(Run({"DEMO", "--host", "127.0.0.1", "--port", "40022"}, error), 0) << error;
  ASSERT_EQ(Run({"demo", "--host", "127.0.0.1", "--port", "40023"}, error), 0) << error;

  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile());
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"HOME", "WORK", "DEMO"}));
  EXPECT_EQ(view.SiteCB.Text(), "DEMO");
  EXPECT_EQ(view.PortEdit, "40023");
  EXPECT_FALSE(view.PassiveCB);
  EXPECT_EQ(view.InitialLocalDirEdit, "C:\\");
  session::ReadProfile(view, "WORK", ProfileFile());
  EXPECT_EQ(view.PortEdit, "40021");
}

TEST_F(KavoSite, WithoutAProfileFileTheFileIsCreatedWithTheOneProfile) {
  std::string error;
  ASSERT_EQ(Run({"demo", "--host", "127.0.0.1", "--port", "40021"}, error), 0) << error;
  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile());
  EXPECT_EQ(view.SiteCB.Items, std::vector<std::string>{"DEMO"});
  EXPECT_EQ(view.SiteCB.Text(), "DEMO");
  EXPECT_EQ(view.HostNameEdit, "127.0.0.1");
}

TEST_F(KavoSite, StoresTheSitesEncryptionAndTrustsItsCertificateForItsHostAndPort) {
  WriteFileText(ProfileFile(), kUserSites);
  const peers::ServerIdentity identity(peers::ServerIdentity::Kind::SelfSigned);
  std::string error;
  ASSERT_EQ(Run({"demo", "--host", "127.0.0.1", "--port", "40021", "--encryption", "2", "--trust-certificate",
                 identity.CertificateFile()},
                error),
            0)
      << error;
  EXPECT_EQ(Encryption("DEMO"), "2");
  EXPECT_EQ(Encryption("WORK"), "<none>") << "the user's sites stay as they were";

  const auto trusted = session::FindTrustedCertificate(TrustFile(), "127.0.0.1", 40021);
  ASSERT_TRUE(trusted);
  EXPECT_EQ(trusted->Fingerprint, identity.Fingerprint());
  EXPECT_EQ(trusted->Subject, "O=Kavo tests, CN=127.0.0.1");
  EXPECT_EQ(trusted->Issuer, trusted->Subject);
  EXPECT_FALSE(session::FindTrustedCertificate(TrustFile(), "127.0.0.1", 21)) << "for that port only";
  EXPECT_EQ(QFile::permissions(QString::fromStdString(TrustFile())),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

  // Stored again without the options, the site is plain and the certificate stays trusted.
  ASSERT_EQ(Run({"demo", "--host", "127.0.0.1", "--port", "40021"}, error), 0) << error;
  EXPECT_EQ(Encryption("DEMO"), "0");
  EXPECT_TRUE(session::FindTrustedCertificate(TrustFile(), "127.0.0.1", 40021));
}

TEST_F(KavoSite, BadArgumentsAreRefusedAndTheFileIsLeftAsItWas) {
  WriteFileText(ProfileFile(), kUserSites);
  const QString notACertificate = dir_.filePath("client");
  const QString missing = dir_.filePath("missing.pem");
  const struct {
    QStringList arguments;
    std::string error;
  } cases[] = {
      {{"demo", "--port", "x"}, "kavo-site: not a port: x\n"},
      {{"demo", "--port", "70000"}, "kavo-site: not a port: 70000\n"},
      {{" ", "--port", "21"}, "kavo-site: the profile name is empty\n"},
      {{"profiles", "--port", "21"}, "kavo-site: 'PROFILES' cannot be a site profile name\n"},
      {{"demo", "--encryption", "4"}, "kavo-site: not an encryption (0 to 3): 4\n"},
      {{"demo", "--encryption", "tls"}, "kavo-site: not an encryption (0 to 3): tls\n"},
      {{"demo", "--host", "127.0.0.1", "--trust-certificate", notACertificate},
       "kavo-site: no certificate in " + notACertificate.toStdString() + "\n"},
      {{"demo", "--host", "127.0.0.1", "--trust-certificate", missing},
       "kavo-site: no certificate in " + missing.toStdString() + "\n"},
      {{"demo", "--trust-certificate", missing}, "kavo-site: a trusted certificate needs the site's --host\n"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Run(c.arguments, error), 2) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ReadFileText(ProfileFile()), kUserSites);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(TrustFile())));
  }
}

}  // namespace
