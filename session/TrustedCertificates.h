#pragma once
// The certificates a user trusts for a site beyond what the system's
// authorities vouch for: one per host and port, kept in a file beside the
// profile file, readable by the user only. QtCore only; the one who asks the
// user (a window's dialog, or a tool that cannot ask) plugs in.

#include <functional>
#include <optional>
#include <string>

#include "ftp/FtpTypes.h"

namespace session {

// The file beside the profile file: "KavosFTP.ini" keeps its trusted
// certificates in "KavosFTP-certificates.ini".
std::string TrustFilePath(const std::string& ProfileFileName);

// The certificate trusted for a site, as kept.
struct TrustedCertificate {
  std::string Fingerprint;
  std::string Subject;
  std::string Issuer;
  std::string NotAfter;
};

std::optional<TrustedCertificate> FindTrustedCertificate(const std::string& TrustFile, const std::string& Host, int Port);
// Keeps the certificate as the one trusted for the site, in place of any
// before. False when the file cannot be written (or the host not stored in it).
bool TrustCertificate(const std::string& TrustFile, const std::string& Host, int Port,
                      const TTlsCertificate& Certificate);

// Another certificate than this one was trusted for the site before.
bool CertificateChanged(const std::string& TrustFile, const TFtpCertificateQuestion& Question);

// Why the certificate of the question needs a person's answer; empty when it
// does not: it is the one trusted before for the site, or the system's
// authorities vouch for it and no other one was trusted for the site. A
// certificate that differs from the one trusted before is never accepted
// without an answer, and the reason says so.
std::string CertificateDoubt(const std::string& TrustFile, const TFtpCertificateQuestion& Question);

// The answer to the engine's question (OnCertificateCheck) for sites whose
// certificates are kept in TrustFile: Ask, given the doubt, decides when there
// is one, and may wait for a person in an event loop of its own; "from now on"
// keeps the certificate for the site.
using TCertificateAsk = std::function<TFtpCertificateTrust(const std::string& Doubt)>;
TFtpCertificateTrust AnswerCertificateQuestion(const std::string& TrustFile, const TFtpCertificateQuestion& Question,
                                               const TCertificateAsk& Ask);

}  // namespace session
