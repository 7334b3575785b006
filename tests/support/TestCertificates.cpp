/*
 * Makes TLS test certificates with OpenSSL. One authority per process is built on first use by a
 * function-local static: its constructor makes a key and a self-signed certificate, writes it to a
 * temporary folder and points SSL_CERT_FILE at that file. Each ServerIdentity makes a fresh P-256
 * key and a certificate signed by that authority or by itself. It writes three PEM files and
 * records the certificate's SHA-256 fingerprint. Any failing OpenSSL step that goes through Check
 * throws std::runtime_error.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace peers {

namespace {

// Validity offsets are seconds from now, so -kDay makes a certificate valid from one day back.
constexpr long kDay = 24 * 60 * 60;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// A failed step surfaces as, for example, "making a test certificate: X509_sign failed".
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making a test certificate: ") + what + " failed");
}

// A null key from key generation throws here, so callers never hold an empty Key.
Key NewKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Check(key != nullptr, "EVP_EC_gen");
  return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // The issuer and subject go into the context because extensions such as the "hash" subject key
  // identifier are worked out from the certificate being built.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, "X509V3_EXT_conf_nid");
  // X509_add_ext stores a copy, so the extension made here is freed right after.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for key, valid from `from` to `to` seconds from now, signed by
// the issuer (itself when issuer is null).
Certificate Make(EVP_PKEY* key, const char* commonName, const char* altNames, long from, long to, bool authority,
                 X509* issuer, EVP_PKEY* issuerKey) {
  Certificate certificate(X509_new(), X509_free);
  X509* c = certificate.get();
  // Version numbers are zero-based, so 2 marks an X.509 v3 certificate, which the extensions below
  // need.
  X509_set_version(c, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit of the first byte keeps the 16-byte big-endian serial positive.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c));
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(c), from);
  X509_gmtime_adj(X509_getm_notAfter(c), to);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kavo tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // With no issuer the certificate names itself as issuer, which makes it self-signed.
  X509* signer = issuer ? issuer : c;
  X509_set_issuer_name(c, X509_get_subject_name(signer));
  // An authority gets a critical CA:TRUE with certificate and CRL signing; a leaf gets CA:FALSE
  // and digital signatures only.
  AddExtension(c, signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
  AddExtension(c, signer, NID_key_usage, authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  AddExtension(c, signer, NID_subject_key_identifier, "hash");
  if (altNames) AddExtension(c, signer, NID_subject_alt_name, altNames);
  Check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

// Writes the key first and then the certificate; either may be null. fclose runs before ok is
// tested, so the file is closed even after a failed write, and a failed close also counts as
// failure.
void WritePem(const QString& path, X509* certificate, EVP_PKEY* key) {
  FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
  Check(file != nullptr, "opening a PEM file");
  bool ok = true;
  if (key) ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (certificate) ok = ok && PEM_write_X509(file, certificate) == 1;
  ok = std::fclose(file) == 0 && ok;
  Check(ok, "writing a PEM file");
}

// SHA-256 gives 32 bytes, written as uppercase hex pairs joined by colons ("AB:01:…", 95
// characters); pair holds ":XX" and its terminator.
std::string FingerprintOf(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  X509_digest(certificate, EVP_sha256(), digest, &length);
  std::string text;
  char pair[4];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
    text += pair;
  }
  return text;
}

// Members are built in declaration order, so dir exists before the body checks it and writes into
// it. The authority's certificate runs from a day ago to 3650 days ahead.
struct Authority {
  Authority() : key(NewKey()), certificate(nullptr, X509_free) {
    Check(dir.isValid(), "a temporary folder");
    certificate = Make(key.get(), "Kavo Test Authority", nullptr, -kDay, 3650 * kDay, true, nullptr, nullptr);
    file = dir.filePath("authority.pem");
    WritePem(file, certificate.get(), nullptr);
    // Servers run as other accounts may read it through the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Set at the first use of the authority, before any test handshake that is meant to trust it.
    qputenv("SSL_CERT_FILE", QFile::encodeName(file));
  }
  QTemporaryDir dir;
  Key key;
  Certificate certificate;
  QString file;
};

// A function-local static is made once, at the first call, and is destroyed at exit together with
// its temporary folder.
Authority& TheAuthority() {
  static Authority authority;
  return authority;
}

}  // namespace

const QString& TestAuthorityFile() { return TheAuthority().file; }

ServerIdentity::ServerIdentity(Kind kind) {
  // Taken first even for a self-signed identity, so SSL_CERT_FILE is set whatever kind is made
  // first.
  Authority& authority = TheAuthority();
  Check(dir_.isValid(), "a temporary folder");
  const Key key = NewKey();
  const bool other = kind == Kind::OtherName;
  const char* names = other ? "DNS:other.example" : "IP:127.0.0.1,DNS:localhost";
  // Expired runs from 30 days ago to 1 day ago; every other kind runs from a day ago to a year
  // ahead.
  const long from = kind == Kind::Expired ? -30 * kDay : -kDay;
  const long to = kind == Kind::Expired ? -kDay : 365 * kDay;
  const bool selfSigned = kind == Kind::SelfSigned;
  const Certificate certificate =
      Make(key.get(), other ? "other.example" : "127.0.0.1", names, from, to, false,
           selfSigned ? nullptr : authority.certificate.get(), selfSigned ? nullptr : authority.key.get());
  WritePem(CertificateFile(), certificate.get(), nullptr);
  WritePem(KeyFile(), nullptr, key.get());
  WritePem(CombinedFile(), certificate.get(), key.get());
  fingerprint_ = FingerprintOf(certificate.get());
  // Servers that drop their privileges before reading them still can.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::ExeOther);
  // The files are readable by others but writable only by the owner.
  for (const QString& file : {CertificateFile(), KeyFile(), CombinedFile()})
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
}

}  // namespace peers
