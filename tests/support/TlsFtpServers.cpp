/*
 * Lists the FTP-over-TLS server kinds that tests loop over. Each entry pairs a printable name and
 * an implicit flag with a factory that builds a server for a given identity's certificate and key
 * files. vsftpd and proftpd take configuration lines, and with implicit TLS they are also told so
 * through SetImplicitTls. pure-ftpd takes command-line arguments, and pyftpdlib takes a RequireTls
 * call.
 */
#include "tests/support/TlsFtpServers.h"

#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

namespace peers {

namespace {

// Both implicit_ssl and SetImplicitTls come from the same flag, so the configuration and the
// wrapper agree.
std::unique_ptr<RealFtpServer> Vsftpd(const ServerIdentity& identity, bool implicit) {
  auto server = std::make_unique<VsftpdServer>();
  // Anonymous log-ins and data connections must use TLS, and a data
  // connection must resume the control connection's session; an upload must
  // end with TLS's close. Its default ciphers are too old for OpenSSL 3.
  server->AddConfiguration(QString("ssl_enable=YES\n"
                                   "allow_anon_ssl=YES\n"
                                   "force_anon_logins_ssl=YES\n"
                                   "force_anon_data_ssl=YES\n"
                                   "require_ssl_reuse=YES\n"
                                   "strict_ssl_read_eof=YES\n"
                                   "ssl_ciphers=HIGH\n"
                                   "rsa_cert_file=%1\n"
                                   "rsa_private_key_file=%2\n"
                                   "implicit_ssl=%3")
                               .arg(identity.CertificateFile(), identity.KeyFile(), implicit ? "YES" : "NO"));
  if (implicit) server->SetImplicitTls();
  return server;
}

// The identity's key is an elliptic-curve key, hence the TLSEC directives. For explicit TLS the %3
// line is left empty.
std::unique_ptr<RealFtpServer> Proftpd(const ServerIdentity& identity, bool implicit) {
  auto server = std::make_unique<ProftpdServer>();
  // mod_tls requires data connections to resume the control connection's session by default.
  server->AddConfiguration(QString("LoadModule mod_tls.c\n"
                                   "TLSEngine on\n"
                                   "TLSRequired on\n"
                                   "TLSProtocol TLSv1.2 TLSv1.3\n"
                                   "TLSECCertificateFile %1\n"
                                   "TLSECCertificateKeyFile %2\n"
                                   "%3")
                               .arg(identity.CertificateFile(), identity.KeyFile(),
                                    implicit ? "TLSOptions UseImplicitSSL" : ""));
  if (implicit) server->SetImplicitTls();
  return server;
}

}  // namespace

// Lets googletest print a parameter by its kind's name rather than as raw bytes.
void PrintTo(const TlsFtpServerKind& kind, std::ostream* out) { *out << kind.name; }

std::vector<TlsFtpServerKind> TlsFtpServerKinds() {
  return {
      {"VsftpdExplicit", false, [](const ServerIdentity& identity) { return Vsftpd(identity, false); }},
      {"VsftpdImplicit", true, [](const ServerIdentity& identity) { return Vsftpd(identity, true); }},
      {"ProftpdExplicit", false, [](const ServerIdentity& identity) { return Proftpd(identity, false); }},
      {"ProftpdImplicit", true, [](const ServerIdentity& identity) { return Proftpd(identity, true); }},
      {"PureFtpdExplicit", false,
       [](const ServerIdentity& identity) -> std::unique_ptr<RealFtpServer> {
         auto server = std::make_unique<PureFtpdServer>();
         // pure-ftpd takes the certificate and key files in one --certfile argument, joined by a
         // comma.
         server->AddArguments({"--tls=2", "--certfile=" + identity.CertificateFile() + "," + identity.KeyFile()});
         return server;
       }},
      {"PyftpdlibExplicit", false,
       [](const ServerIdentity& identity) -> std::unique_ptr<RealFtpServer> {
         // The server is returned unstarted, like every other factory here.
         auto server = std::make_unique<PyFtpdServer>();
         server->RequireTls(identity.CertificateFile(), identity.KeyFile());
         return server;
       }},
  };
}

}  // namespace peers
