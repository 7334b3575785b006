/*
 * Lists the servers that a parameterized test runs against. Each kind has a factory that makes a
 * fresh, unstarted server, and its name labels the test instance.
 */
#include "tests/support/RealFtpServers.h"

#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

namespace peers {

void PrintTo(const FtpServerKind& kind, std::ostream* out) { *out << kind.name; }

std::vector<FtpServerKind> RealFtpServerKinds() {
  return {{"pyftpdlib", [] { return std::make_unique<PyFtpdServer>(); }},
          {"vsftpd", [] { return std::make_unique<VsftpdServer>(); }}};
}

std::string FtpServerKindName(const ::testing::TestParamInfo<FtpServerKind>& info) { return info.param.name; }

}  // namespace peers
