#include "session/TrustedCertificates.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Dialogs.h"
#include "platform/Ini.h"

namespace session {

namespace {

const char* const kKeys[] = {"Fingerprint", "Subject", "Issuer", "NotAfter"};

// Host names compare without regard to case, as the file's section names do.
std::string Site(const std::string& host, int port) { return host + ":" + std::to_string(port); }

}  // namespace

std::string TrustFilePath(const std::string& ProfileFileName) {
  const QFileInfo profile(QString::fromStdString(ProfileFileName));
  return (profile.path() + "/" + profile.completeBaseName() + "-certificates.ini").toStdString();
}

std::optional<TrustedCertificate> FindTrustedCertificate(const std::string& TrustFile, const std::string& Host,
                                                         int Port) {
  TrustedCertificate trusted;
  std::string* fields[] = {&trusted.Fingerprint, &trusted.Subject, &trusted.Issuer, &trusted.NotAfter};
  for (int i = 0; i < 4; ++i) *fields[i] = platform::GetPrivateProfileStringA(Site(Host, Port), kKeys[i], "", TrustFile);
  if (trusted.Fingerprint.empty()) return std::nullopt;
  return trusted;
}

bool TrustCertificate(const std::string& TrustFile, const std::string& Host, int Port,
                      const TTlsCertificate& Certificate) {
  // A section name in brackets cannot hold one.
  if (Host.empty() || Host.find_first_of("[]") != std::string::npos) return false;
  const std::string* values[] = {&Certificate.Fingerprint, &Certificate.Subject, &Certificate.Issuer,
                                 &Certificate.NotAfter};
  for (int i = 0; i < 4; ++i)
    if (!platform::WritePrivateProfileStringA(Site(Host, Port), kKeys[i], *values[i], TrustFile)) return false;
  // A file made by someone else keeps its rights through the writes: it is the user's alone from now on.
  return QFile::setPermissions(QString::fromStdString(TrustFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool CertificateChanged(const std::string& TrustFile, const TFtpCertificateQuestion& Question) {
  const auto trusted = FindTrustedCertificate(TrustFile, Question.HostName, Question.Port);
  return trusted && trusted->Fingerprint != Question.Certificate.Fingerprint;
}

std::string CertificateDoubt(const std::string& TrustFile, const TFtpCertificateQuestion& Question) {
  const auto trusted = FindTrustedCertificate(TrustFile, Question.HostName, Question.Port);
  if (!trusted) return Question.Problem;
  if (trusted->Fingerprint == Question.Certificate.Fingerprint) return {};
  std::string doubt = "the certificate differs from the one trusted before for this site (that one: " +
                      trusted->Subject + ", SHA-256 " + trusted->Fingerprint + ")";
  if (!Question.Problem.empty()) doubt += "; " + Question.Problem;
  return doubt;
}

TFtpCertificateTrust AnswerCertificateQuestion(const std::string& TrustFile, const TFtpCertificateQuestion& Question,
                                               const TCertificateAsk& Ask) {
  const std::string doubt = CertificateDoubt(TrustFile, Question);
  if (doubt.empty()) return TFtpCertificateTrust::ftpTrustOnce;
  const TFtpCertificateTrust answer = Ask ? Ask(doubt) : TFtpCertificateTrust::ftpTrustCancel;
  if (answer == TFtpCertificateTrust::ftpTrustAlways &&
      !TrustCertificate(TrustFile, Question.HostName, Question.Port, Question.Certificate))
    platform::ShowMessage("The certificate cannot be kept in " + TrustFile + ": it is trusted this time only.");
  return answer;
}

}  // namespace session
