// The question about a server's certificate: a certificate the system's
// authorities do not vouch for, or another one than the user trusted before
// for the site, goes to the user; one trusted from now on is kept.

#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "session/FtpSession.h"
#include "session/TrustedCertificates.h"

namespace session {
namespace {

platform::CertificateQuestion DialogQuestion(const TFtpCertificateQuestion& question, const std::string& doubt,
                                             bool changed) {
  const TTlsCertificate& certificate = question.Certificate;
  return {question.HostName + ":" + std::to_string(question.Port),
          certificate.Subject,
          certificate.Issuer,
          certificate.NotBefore,
          certificate.NotAfter,
          certificate.Fingerprint,
          doubt,
          changed};
}

TFtpCertificateTrust TrustOf(platform::CertificateAnswer answer) {
  switch (answer) {
    case platform::CertificateAnswer::TrustFromNowOn: return TFtpCertificateTrust::ftpTrustAlways;
    case platform::CertificateAnswer::TrustThisTime: return TFtpCertificateTrust::ftpTrustOnce;
    case platform::CertificateAnswer::Cancel: break;
  }
  return TFtpCertificateTrust::ftpTrustCancel;
}

}  // namespace

void FtpSession::FtpClient1CertificateCheck(QObject*, const TFtpCertificateQuestion& Question,
                                            TFtpCertificateTrust& Trust) {
  // The dialog's loop may see this session go (the program ends): nothing of
  // it is touched once the user has answered.
  const std::string trustFile = TrustFile;
  const bool changed = CertificateChanged(trustFile, Question);
  Trust = AnswerCertificateQuestion(trustFile, Question, [&](const std::string& doubt) {
    const TFtpCertificateTrust answer = TrustOf(platform::AskAboutCertificate(DialogQuestion(Question, doubt, changed)));
    // A program that ended while the question was open logs in nowhere.
    return platform::ApplicationTerminated() ? TFtpCertificateTrust::ftpTrustCancel : answer;
  });
}

}  // namespace session
