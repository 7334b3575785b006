#pragma once
// The real servers that list the odd tree (OddTree.h), each with the ways it
// lists (LIST, and MLSD where it offers it), and the listing fetched from one.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RealFtpServer.h"
#include "tests/transfer/OddTree.h"

namespace listing_test {

struct ListingServer {
  std::string name;  // also the corpus's source, with "-mlsd" for MLSD
  std::function<std::unique_ptr<peers::RealFtpServer>()> make;
  ListingStyle style;
};

inline void PrintTo(const ListingServer& server, std::ostream* out) { *out << server.name; }

// pyftpdlib, vsftpd, proftpd, pure-ftpd and inetutils' ftpd with LIST;
// pyftpdlib, proftpd and pure-ftpd with MLSD.
std::vector<ListingServer> ListingServers();

// The server's listing of /odd ("LIST" or "MLSD") in ASCII mode over a
// passive data connection, as lines.
::testing::AssertionResult ListOddTree(const peers::RealFtpServer& server, const std::string& command,
                                       std::vector<std::string>& lines);

// "LIST" or "MLSD".
inline std::string Command(const ListingStyle& style) { return style.reader == Reader::Mlsd ? "MLSD" : "LIST"; }

}  // namespace listing_test
