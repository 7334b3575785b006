#include "tests/transfer/ListingServers.h"

#include "tests/support/InetutilsFtpdServer.h"
#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

namespace listing_test {

namespace {

template <typename Server>
std::unique_ptr<peers::RealFtpServer> Make() {
  return std::make_unique<Server>();
}

}  // namespace

std::vector<ListingServer> ListingServers() {
  const ListingStyle list{Reader::List}, mlsd{Reader::Mlsd};
  return {
      {"pyftpdlib", Make<peers::PyFtpdServer>, list},
      {"pyftpdlib-mlsd", Make<peers::PyFtpdServer>, {Reader::Mlsd, true, true}},
      {"vsftpd", Make<peers::VsftpdServer>, list},
      {"proftpd", Make<peers::ProftpdServer>, list},
      {"proftpd-mlsd", Make<peers::ProftpdServer>, mlsd},
      {"pure-ftpd", Make<peers::PureFtpdServer>, list},
      {"pure-ftpd-mlsd", Make<peers::PureFtpdServer>, mlsd},
      {"inetutils-ftpd", Make<peers::InetutilsFtpdServer>, list},
  };
}

}  // namespace listing_test
