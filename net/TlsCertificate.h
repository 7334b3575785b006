#pragma once
// A server's certificate as a person judges it, and the TLS session that a
// later connection to the same server may resume. No OpenSSL types here.

#include <memory>
#include <optional>
#include <string>

struct ssl_session_st;

struct TTlsCertificate {
  // One line each, most significant part last: "C=DE, O=Example, CN=ftp.example.com".
  std::string Subject;
  std::string Issuer;
  // "2025-01-31 12:00:00 UTC".
  std::string NotBefore;
  std::string NotAfter;
  // SHA-256 of the certificate: 32 upper-case hexadecimal pairs joined by ":".
  std::string Fingerprint;
};

// The first certificate in a PEM file, as a handshake would show it; nothing
// when the file cannot be read or holds none.
std::optional<TTlsCertificate> ReadCertificateFile(const std::string& FileName);

// A session of an earlier connection; empty when there is none to resume.
using TTlsSession = std::shared_ptr<ssl_session_st>;
