#pragma once
// inetutils' ftpd (unpacked by scripts/install-deps) on 127.0.0.1, one
// process per session as under inetd, anonymous only: it logs in system
// accounts, and locks only anonymous sessions into a root, the "ftp"
// account's home. So it runs in a mount namespace of its own where the root
// stands in for that home: USER anonymous, any password. "/" is read-only;
// uploads and new folders go below "/upload". It offers no MLSD. Needs root
// (mounts).

#include "tests/support/RealFtpServer.h"

namespace peers {

class InetutilsFtpdServer : public RealFtpServer {
 public:
  InetutilsFtpdServer();

 protected:
  ::testing::AssertionResult Configure(std::uint16_t port, QString& program, QStringList& arguments) override;
};

}  // namespace peers
