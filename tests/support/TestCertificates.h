#pragma once
// Certificates made at test time with OpenSSL: one test authority for the
// whole test process, which that process's TLS connections trust in place of
// the system's authorities (SSL_CERT_FILE names it from the first call of
// TestAuthorityFile on: a test client calls it before its first handshake,
// since the trusted authorities are read once per process), and server
// identities of several kinds, each with a fresh key.

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace peers {

// The test authority's certificate (PEM), made at the first call.
const QString& TestAuthorityFile();

class ServerIdentity {
 public:
  enum class Kind {
    Trusted,     // for 127.0.0.1 and localhost, issued by the test authority
    SelfSigned,  // for 127.0.0.1 and localhost, issued by itself
    OtherName,   // for other.example only, issued by the test authority
    Expired,     // for 127.0.0.1 and localhost, issued by the test authority, expired a day ago
  };

  explicit ServerIdentity(Kind kind = Kind::Trusted);

  // PEM files in a folder of the identity's own; the combined file holds the
  // key and then the certificate (pure-ftpd reads it).
  QString CertificateFile() const { return dir_.filePath("server.pem"); }
  QString KeyFile() const { return dir_.filePath("server.key"); }
  QString CombinedFile() const { return dir_.filePath("combined.pem"); }
  // SHA-256 of the certificate, written as the client's TTlsCertificate writes it.
  const std::string& Fingerprint() const { return fingerprint_; }

 private:
  QTemporaryDir dir_;
  std::string fingerprint_;
};

}  // namespace peers
