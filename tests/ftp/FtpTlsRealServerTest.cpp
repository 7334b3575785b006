// Encrypted sessions against real servers on loopback, each requiring TLS of
// the log-in and of every data connection (vsftpd and proftpd also of data
// connections that resume the control connection's session): explicit and
// implicit where the server offers it, in active and in passive mode, every
// file compared byte for byte. And a server without TLS never sees the
// password of a site that requires it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <tuple>

#include "FtpTestClient.h"
#include "RealServerFiles.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/TlsFtpServers.h"

namespace {

enum class Mode { Active, Passive };
using Param = std::tuple<peers::TlsFtpServerKind, Mode>;

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  return std::get<0>(info.param).name + (std::get<1>(info.param) == Mode::Passive ? "Passive" : "Active");
}

class FtpTlsRealServer : public ::testing::TestWithParam<Param>, public RealServerFiles {
 protected:
  void SetUp() override {
    const peers::TlsFtpServerKind& kind = std::get<0>(GetParam());
    server = kind.make(identity);
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(local.isValid());
    c.UseServer(server->Port(), server->UserName(), server->Password());
    c->SetTimeout(30);
    c->SetPassive(std::get<1>(GetParam()) == Mode::Passive);
    c->SetEncryption(kind.implicit ? TFtpEncryption::ftpTlsImplicit : TFtpEncryption::ftpTlsExplicit);
    std::uint16_t result = 0;
    c->OnRequestDone = [&result](QObject*, TFtpRequest, std::uint16_t error) { result = error; };
    ASSERT_TRUE(c->Connect() && result == 0) << c->ErrorMessage();
    c->OnRequestDone = nullptr;
    c->SetHostDirName(server->WritableDir());
    ASSERT_TRUE(c->Cwd()) << c->ErrorMessage();
    ASSERT_TRUE(c->TypeSet()) << c->ErrorMessage();
  }

  peers::ServerIdentity identity;
  FtpTestClient c;
};

}  // namespace

TEST_P(FtpTlsRealServer, LogInListGetPutResumeAndAppendEncrypted) {
  EXPECT_TRUE(c->SessionEncrypted());
  EXPECT_TRUE(c->DataEncrypted());
  int sessions = 0;
  for (const std::string& line : c.log) sessions += line.starts_with("! TLS session: TLSv1.") ? 1 : 0;
  EXPECT_EQ(sessions, 1) << "the version and the cipher, once";

  // An upload, then more appended to it.
  const QByteArray first = RandomBytes(700 * 1024 + 11, 1), more = RandomBytes(300 * 1024 + 7, 2);
  ASSERT_TRUE(WriteLocal(Local("up.bin"), first));
  c->SetHostFileName("up.bin");
  c->SetLocalFileName(Local("up.bin"));
  ASSERT_TRUE(c->Put()) << c->ErrorMessage();
  EXPECT_TRUE(Contents(Remote("up.bin")) == first);
  ASSERT_TRUE(WriteLocal(Local("more.bin"), more));
  c->SetLocalFileName(Local("more.bin"));
  ASSERT_TRUE(c->Append()) << c->ErrorMessage();
  EXPECT_TRUE(Contents(Remote("up.bin")) == first + more);

  // A download, and a download resumed where a local copy ends.
  c->SetLocalFileName(Local("down.bin"));
  ASSERT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_TRUE(Contents(QString::fromStdString(Local("down.bin"))) == first + more);
  ASSERT_TRUE(WriteLocal(Local("resumed.bin"), first.left(123457)));
  c->SetLocalFileName(Local("resumed.bin"));
  ASSERT_TRUE(c->RestGet()) << c->ErrorMessage();
  EXPECT_TRUE(Contents(QString::fromStdString(Local("resumed.bin"))) == first + more);

  // A listing.
  c->SetHostFileName("");
  c->SetLocalFileName(Local("list.txt"));
  ASSERT_TRUE(c->Dir()) << c->ErrorMessage();
  EXPECT_TRUE(Contents(QString::fromStdString(Local("list.txt"))).contains(" up.bin"))
      << Contents(QString::fromStdString(Local("list.txt"))).toStdString();
  EXPECT_TRUE(c->Quit());
}

INSTANTIATE_TEST_SUITE_P(Peers, FtpTlsRealServer,
                         ::testing::Combine(::testing::ValuesIn(peers::TlsFtpServerKinds()),
                                            ::testing::Values(Mode::Active, Mode::Passive)),
                         ParamName);

TEST(FtpTlsPlainServer, ASiteThatRequiresTlsNeverSendsThePasswordToAServerWithout) {
  peers::PyFtpdServer server;
  ASSERT_TRUE(server.Start());
  for (TFtpEncryption encryption : {TFtpEncryption::ftpTlsExplicit, TFtpEncryption::ftpTlsImplicit}) {
    FtpTestClient c;
    c.UseServer(server.Port(), server.UserName(), server.Password());
    c->SetEncryption(encryption);
    c->SetTimeout(10);
    EXPECT_FALSE(c->Connect());
    EXPECT_FALSE(c->ErrorMessage().empty());
    EXPECT_FALSE(c->ControlConnected());
  }
  // The server logs every command it receives.
  ASSERT_TRUE(peers::WaitUntil([&] { return server.LogText().contains("AUTH TLS"); }))
      << server.LogText().toStdString();
  EXPECT_FALSE(server.LogText().contains("PASS")) << server.LogText().toStdString();
  EXPECT_FALSE(server.LogText().contains("USER")) << server.LogText().toStdString();
}
