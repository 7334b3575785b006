#pragma once
// The real FTP servers that tests run against one after the other:
//
//   class Test : public ::testing::TestWithParam<peers::FtpServerKind> { ... GetParam().make() ... };
//   INSTANTIATE_TEST_SUITE_P(Peers, Test, ::testing::ValuesIn(peers::RealFtpServerKinds()),
//                            peers::FtpServerKindName);

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RealFtpServer.h"

namespace peers {

struct FtpServerKind {
  std::string name;
  std::function<std::unique_ptr<RealFtpServer>()> make;
};

void PrintTo(const FtpServerKind& kind, std::ostream* out);

// pyftpdlib (with a user and password) and vsftpd (anonymous).
std::vector<FtpServerKind> RealFtpServerKinds();
std::string FtpServerKindName(const ::testing::TestParamInfo<FtpServerKind>& info);

}  // namespace peers
