#pragma once
// The real FTP servers that speak FTP over TLS, each set to require it of the
// log-in and of every data connection, with an identity of the test authority
// (TestCertificates.h). With implicit TLS the server greets only inside it.
//
//   ServerIdentity identity;
//   for (const auto& kind : TlsFtpServerKinds()) { auto server = kind.make(identity); ... }

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RealFtpServer.h"
#include "tests/support/TestCertificates.h"

namespace peers {

struct TlsFtpServerKind {
  std::string name;
  bool implicit = false;
  std::function<std::unique_ptr<RealFtpServer>(const ServerIdentity&)> make;
};

void PrintTo(const TlsFtpServerKind& kind, std::ostream* out);

// vsftpd (explicit and implicit), proftpd with mod_tls (explicit and
// implicit), pure-ftpd with --tls=2 and pyftpdlib's TLS handler (explicit).
std::vector<TlsFtpServerKind> TlsFtpServerKinds();

}  // namespace peers
