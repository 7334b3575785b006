// The certificates a user trusts per site: where they are kept, who may read
// them, and which certificates need a person's answer.

#include "session/TrustedCertificates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "tests/support/TestPlatform.h"

using session::AnswerCertificateQuestion;
using session::CertificateDoubt;
using session::FindTrustedCertificate;
using session::TrustCertificate;

namespace {

// Subject, issuer and dates are fixed, so two certificates built here differ only by fingerprint.
TTlsCertificate Certificate(const std::string& fingerprint) {
  return {"O=Kavo tests, CN=ftp.example.com", "CN=Nobody", "2025-01-01 00:00:00 UTC", "2035-01-01 00:00:00 UTC",
          fingerprint};
}

// An empty problem means the certificate passed verification, as the cases below rely on.
TFtpCertificateQuestion Question(const std::string& fingerprint, const std::string& problem = "") {
  return {"ftp.example.com", 21, Certificate(fingerprint), problem};
}

// The file's permission bits.
unsigned Mode(const std::string& path) {
  // Zero-initialised; a failed stat gives 0, so a missing file never passes as 0600.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class TrustedCertificates : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QTemporaryDir dir;
  // This runs after dir is built, because it is declared after it; the file itself only appears
  // once something is trusted.
  const std::string file = dir.filePath("KavosFTP-certificates.ini").toStdString();
};

}  // namespace

// The trust file sits in the profile's folder, with "-certificates" put before ".ini".
TEST_F(TrustedCertificates, LieBesideTheProfileFile) {
  EXPECT_EQ(session::TrustFilePath("/opt/kavo/KavosFTP.ini"), "/opt/kavo/KavosFTP-certificates.ini");
  EXPECT_EQ(session::TrustFilePath("/home/u/.config/KavosFTP.ini"), "/home/u/.config/KavosFTP-certificates.ini");
}

TEST_F(TrustedCertificates, AreKeptPerHostAndPortForTheUserAlone) {
  // Nothing is found while the file does not exist yet.
  EXPECT_FALSE(FindTrustedCertificate(file, "ftp.example.com", 21));
  ASSERT_TRUE(TrustCertificate(file, "ftp.example.com", 21, Certificate("AA:01")));
  ASSERT_TRUE(TrustCertificate(file, "ftp.example.com", 990, Certificate("BB:02")));
  // Only the owner may read or write the file.
  EXPECT_EQ(Mode(file), 0600u);

  // The host lookup ignores case: "FTP.Example.com" finds the entry stored for "ftp.example.com".
  const auto kept = FindTrustedCertificate(file, "FTP.Example.com", 21);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Fingerprint, "AA:01");
  EXPECT_EQ(kept->Subject, "O=Kavo tests, CN=ftp.example.com");
  EXPECT_EQ(kept->Issuer, "CN=Nobody");
  EXPECT_EQ(kept->NotAfter, "2035-01-01 00:00:00 UTC");
  // Host and port together form the key: port 990 keeps its own certificate beside port 21's.
  EXPECT_EQ(FindTrustedCertificate(file, "ftp.example.com", 990)->Fingerprint, "BB:02");
  EXPECT_FALSE(FindTrustedCertificate(file, "other.example.com", 21));

  // A newer answer replaces the one before; a file that others could read no longer can.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  // Writing again replaces AA:01 with CC:03 and resets the widened 0644 to 0600.
  ASSERT_TRUE(TrustCertificate(file, "ftp.example.com", 21, Certificate("CC:03")));
  EXPECT_EQ(FindTrustedCertificate(file, "ftp.example.com", 21)->Fingerprint, "CC:03");
  EXPECT_EQ(Mode(file), 0600u);

  // A host containing ']' is refused, and a file in a folder that does not exist cannot be
  // written; both report false.
  EXPECT_FALSE(TrustCertificate(file, "bad]host", 21, Certificate("DD:04")));
  EXPECT_FALSE(TrustCertificate(dir.filePath("missing/folder.ini").toStdString(), "h", 21, Certificate("EE:05")));
}

TEST_F(TrustedCertificates, ADoubtIsWhatThePersonIsAskedAbout) {
  ASSERT_TRUE(TrustCertificate(file, "trusted.example.com", 21, Certificate("AA:01")));
  struct Case {
    std::string host;
    std::string fingerprint;
    std::string problem;
    std::string doubt;
  };
  const std::string changed =
      "the certificate differs from the one trusted before for this site (that one: O=Kavo tests, "
      "CN=ftp.example.com, SHA-256 AA:01)";
  // Traced: an untrusted site with no problem raises no doubt; a problem is passed on as it is;
  // the trusted fingerprint silences its problem; another fingerprint on a trusted site yields the
  // change text naming the old subject and AA:01; a change and a problem are joined by "; ".
  const Case cases[] = {
      {"ftp.example.com", "AA:01", "", ""},
      {"ftp.example.com", "AA:01", "self-signed certificate", "self-signed certificate"},
      {"trusted.example.com", "AA:01", "self-signed certificate", ""},
      {"trusted.example.com", "BB:02", "", changed},
      {"trusted.example.com", "BB:02", "expired on 2020-01-01 00:00:00 UTC",
       changed + "; expired on 2020-01-01 00:00:00 UTC"},
  };
  for (const Case& c : cases) {
    TFtpCertificateQuestion question = Question(c.fingerprint, c.problem);
    question.HostName = c.host;
    // The streamed case fields show which row failed.
    EXPECT_EQ(CertificateDoubt(file, question), c.doubt) << c.host << " " << c.fingerprint << " " << c.problem;
  }
}

TEST_F(TrustedCertificates, AnAnswerFromNowOnIsKeptAndOnlyADoubtIsAsked) {
  std::vector<std::string> asked;
  // Each call builds a callback that records the doubt it is asked and gives back the fixed
  // answer.
  const auto answer = [&](TFtpCertificateTrust trust) {
    return [&asked, trust](const std::string& doubt) {
      asked.push_back(doubt);
      return trust;
    };
  };
  // With no doubt the callback is never called: the result is ftpTrustOnce even though the
  // callback would cancel.
  EXPECT_EQ(AnswerCertificateQuestion(file, Question("AA:01"), answer(TFtpCertificateTrust::ftpTrustCancel)),
            TFtpCertificateTrust::ftpTrustOnce);
  EXPECT_TRUE(asked.empty()) << "the authorities vouch for it and nothing else was trusted";

  const auto selfSigned = Question("AA:01", "self-signed certificate");
  EXPECT_EQ(AnswerCertificateQuestion(file, selfSigned, answer(TFtpCertificateTrust::ftpTrustOnce)),
            TFtpCertificateTrust::ftpTrustOnce);
  EXPECT_FALSE(FindTrustedCertificate(file, "ftp.example.com", 21)) << "this time only";
  // With a doubt and no callback, the answer is cancel, and nothing is recorded.
  EXPECT_EQ(AnswerCertificateQuestion(file, selfSigned, nullptr), TFtpCertificateTrust::ftpTrustCancel)
      << "nobody to ask";
  EXPECT_EQ(AnswerCertificateQuestion(file, selfSigned, answer(TFtpCertificateTrust::ftpTrustAlways)),
            TFtpCertificateTrust::ftpTrustAlways);
  // Only the once and always calls asked; the null callback added nothing.
  EXPECT_EQ(asked, (std::vector<std::string>{"self-signed certificate", "self-signed certificate"}));
  // After "always", AA:01 is stored for the site, so no question is asked and the answer is
  // ftpTrustOnce.
  EXPECT_EQ(AnswerCertificateQuestion(file, selfSigned, answer(TFtpCertificateTrust::ftpTrustCancel)),
            TFtpCertificateTrust::ftpTrustOnce)
      << "trusted from now on";
  EXPECT_EQ(asked.size(), 2u);

  // Changed after it was trusted: asked again, even though the authorities now vouch for the new one.
  EXPECT_EQ(AnswerCertificateQuestion(file, Question("BB:02"), answer(TFtpCertificateTrust::ftpTrustCancel)),
            TFtpCertificateTrust::ftpTrustCancel);
  // The new fingerprint BB:02 has no problem, yet it differs from the stored AA:01, so it is
  // asked.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked.back().starts_with("the certificate differs from the one trusted before")) << asked.back();
  // A cancelled answer leaves the stored certificate as it was.
  EXPECT_EQ(FindTrustedCertificate(file, "ftp.example.com", 21)->Fingerprint, "AA:01");
}

TEST_F(TrustedCertificates, AChangeIsAnotherCertificateThanTheOneTrustedForTheSite) {
  ASSERT_TRUE(TrustCertificate(file, "ftp.example.com", 21, Certificate("AA:01")));
  EXPECT_FALSE(session::CertificateChanged(file, Question("AA:01")));
  EXPECT_TRUE(session::CertificateChanged(file, Question("BB:02")));
  TFtpCertificateQuestion otherPort = Question("BB:02");
  otherPort.Port = 990;
  // Port 990 has nothing stored, so any certificate there counts as unchanged.
  EXPECT_FALSE(session::CertificateChanged(file, otherPort)) << "nothing trusted there before";
}

TEST_F(TrustedCertificates, AnAnswerFromNowOnThatCannotBeKeptSaysSo) {
  const std::string unwritable = dir.filePath("missing/KavosFTP-certificates.ini").toStdString();
  // The session still gets "always" when storing fails; the failure is shown as a message instead.
  EXPECT_EQ(AnswerCertificateQuestion(unwritable, Question("AA:01", "self-signed certificate"),
                                      [](const std::string&) { return TFtpCertificateTrust::ftpTrustAlways; }),
            TFtpCertificateTrust::ftpTrustAlways)
      << "this session goes on";
  // TestDialogs collects the messages the code shows, in order.
  EXPECT_EQ(TestDialogs().Messages(),
            std::vector<std::string>{"The certificate cannot be kept in " + unwritable + ": it is trusted this time only."});
}
