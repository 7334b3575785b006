/*
 * Runs each real FTP server program the tests can start through one script of raw FTP commands,
 * and checks how starting and stopping these servers behaves. Each ServerKind pairs a printable
 * name with a factory for a fresh RealFtpServer, and says whether that server answers USER by
 * asking for a password. The parametrised tests talk to the server over BlockingSocket control and
 * data connections in active mode, reading one reply after each command. The plain tests start
 * several servers side by side, and start servers whose program is missing or exits at once.
 */
#include "tests/support/InetutilsFtpdServer.h"
#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

#include "tests/peers/BlockingClient.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>

using peers::PyFtpdServer;
using peers::RealFtpServer;
using peers::VsftpdServer;
using peers_test::BlockingSocket;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// One server under test; its name also becomes the test's name through the generator given to
// INSTANTIATE_TEST_SUITE_P.
struct ServerKind {
  std::string name;
  std::function<std::unique_ptr<RealFtpServer>()> make;
  // When false, LogIn expects 230 straight after USER and sends no PASS.
  bool asksPassword;
};

// Lets googletest print the parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const ServerKind& kind, std::ostream* out) { *out << kind.name; }

class RealFtpServers : public ::testing::TestWithParam<ServerKind> {};

// Logs in as the server's user. A wrong password tried first shows that the
// password counts (pyftpdlib answers it only after 3 s, pure-ftpd after 4 to 6 s).
void LogIn(BlockingSocket& control, const RealFtpServer& server, bool asksPassword, bool wrongPasswordFirst) {
  // A failed ASSERT here returns only from LogIn, and the calling test runs on.
  ASSERT_EQ(control.Connect(server.Port()), 0);
  EXPECT_THAT(control.ReadReply(), StartsWith("220"));
  // The 331 and 530 round is skipped when no password is asked and for the anonymous user.
  if (wrongPasswordFirst && asksPassword && server.UserName() != "anonymous") {
    control.SendAll("USER " + server.UserName() + "\r\n");
    EXPECT_THAT(control.ReadReply(), StartsWith("331"));
    control.SendAll("PASS wrong\r\n");
    EXPECT_THAT(control.ReadReply(), StartsWith("530"));
  }
  control.SendAll("USER " + server.UserName() + "\r\n");
  if (asksPassword) {
    EXPECT_THAT(control.ReadReply(), StartsWith("331"));
    control.SendAll("PASS " + server.Password() + "\r\n");
  }
  // 230 is the logged-in reply whether or not a password was sent.
  EXPECT_THAT(control.ReadReply(), StartsWith("230"));
}

}  // namespace

TEST_P(RealFtpServers, LogInListReadAndWrite) {
  const auto server = GetParam().make();
  ASSERT_TRUE(server->Start());
  // Five bytes, which the SIZE reply below must report.
  ASSERT_TRUE(server->WriteFile("sub/a.txt", "hello"));

  BlockingSocket control;
  LogIn(control, *server, GetParam().asksPassword, true);
  BlockingSocket listener;
  // PORT makes the server connect to this test's listener for the data of the next transfer.
  control.SendAll(peers_test::PortCommand(listener.Listen()) + "\r\n");
  EXPECT_THAT(control.ReadReply(), StartsWith("200"));
  control.SendAll("LIST /sub\r\n");
  BlockingSocket data = listener.Accept();
  // Any 1xx preliminary reply is accepted, 125 or 150 alike.
  EXPECT_THAT(control.ReadReply(), StartsWith("1"));
  // The listing ends when the server closes the data connection; the name must follow a blank and
  // end its line with CRLF.
  EXPECT_THAT(data.ReadUntilClosed(), HasSubstr(" a.txt\r\n"));
  data.Close();  // proftpd waits for the client's close before its 226
  EXPECT_THAT(control.ReadReply(), StartsWith("226"));
  // SIZE is asked in binary type, so the count is in bytes: "hello" gives 213 5.
  control.SendAll("TYPE I\r\n");
  EXPECT_THAT(control.ReadReply(), StartsWith("200"));
  control.SendAll("SIZE /sub/a.txt\r\n");
  EXPECT_EQ(control.ReadReply(), "213 5");
  // Joins with exactly one slash, so a writable dir of "/pub" or "/pub/" both give "/pub/made".
  const std::string folder = server->WritableDir() + (server->WritableDir().back() == '/' ? "" : "/") + "made";
  control.SendAll("MKD " + folder + "\r\n");
  EXPECT_THAT(control.ReadReply(), StartsWith("257"));
  // The folder must appear on disk under the server's root, which shows that MKD really created it
  // there.
  EXPECT_TRUE(QDir(server->Root() + QString::fromStdString(folder)).exists());
  control.SendAll("QUIT\r\n");
  EXPECT_THAT(control.ReadReply(), StartsWith("221"));
}

TEST_P(RealFtpServers, StopEndsTheServerAndItsSessions) {
  auto server = GetParam().make();
  ASSERT_TRUE(server->Start());
  // Pid, port and root are taken before Stop so they can be checked after it.
  const auto pid = static_cast<pid_t>(server->Pid());
  const auto port = server->Port();
  const QString root = server->Root();
  BlockingSocket control;
  LogIn(control, *server, GetParam().asksPassword, false);

  server->Stop();
  // Signal 0 only probes; ESRCH means the process is gone and already reaped, since a zombie would
  // still answer.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  control.ReadUntilClosed();  // the session ended too: no time-out
  BlockingSocket another;
  // Connect returns the errno value, here showing that nothing listens on the port any more.
  EXPECT_EQ(another.Connect(port), ECONNREFUSED);
  EXPECT_TRUE(QDir(root).exists());  // until the object goes
  // Destroying the object removes its root folder.
  server.reset();
  EXPECT_FALSE(QDir(root).exists());
}

// Vsftpd is the one kind that logs in without a password exchange.
INSTANTIATE_TEST_SUITE_P(
    , RealFtpServers,
    ::testing::Values(
        ServerKind{"PyftpdlibUser", [] { return std::make_unique<PyFtpdServer>(); }, true},
        ServerKind{"PyftpdlibAnonymous",
                   [] { return std::make_unique<PyFtpdServer>(PyFtpdServer::Login::Anonymous); }, true},
        ServerKind{"Vsftpd", [] { return std::make_unique<VsftpdServer>(); }, false},
        ServerKind{"Proftpd", [] { return std::make_unique<peers::ProftpdServer>(); }, true},
        ServerKind{"PureFtpd", [] { return std::make_unique<peers::PureFtpdServer>(); }, true},
        ServerKind{"InetutilsFtpd", [] { return std::make_unique<peers::InetutilsFtpdServer>(); }, true}),
    [](const auto& info) { return info.param.name; });

TEST(RealFtpServer, ServersStartedTogetherGetPortsOfTheirOwn) {
  PyFtpdServer first, second(PyFtpdServer::Login::Anonymous);
  VsftpdServer third;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(third.Start());
  // A set of the three ports has size 3 only if no two servers share one.
  EXPECT_EQ((std::set<int>{first.Port(), second.Port(), third.Port()}).size(), 3u);
  // Each port stays below 32768, where Linux's default range of ephemeral ports begins.
  for (auto port : {first.Port(), second.Port(), third.Port()}) EXPECT_LT(port, 32768);
}

TEST(RealFtpServer, AMissingOrFailingServerFailsTheStartSayingWhy) {
  PyFtpdServer missing;
  missing.SetProgram("/nonexistent/python3");
  // Start yields a result that tests false on failure and carries a message.
  const auto notRun = missing.Start();
  EXPECT_FALSE(notRun);
  EXPECT_THAT(notRun.message(), ::testing::HasSubstr("cannot run /nonexistent/python3"));

  // The servers that scripts/install-deps unpacks are looked for before a start.
  peers::ProftpdServer unpacked;
  unpacked.SetProgram("/nonexistent/proftpd");
  const auto notUnpacked = unpacked.Start();
  EXPECT_FALSE(notUnpacked);
  // For the unpacked servers the message also points at the script that installs them.
  EXPECT_THAT(notUnpacked.message(), ::testing::HasSubstr("cannot run /nonexistent/proftpd (scripts/install-deps"));

  VsftpdServer failing;
  failing.SetProgram("/bin/false");
  const auto exited = failing.Start();
  EXPECT_FALSE(exited);
  // /bin/false exits with code 1 without ever answering, and the message must name both that code
  // and the command run.
  EXPECT_THAT(exited.message(), ::testing::HasSubstr("exited with code 1 before answering"));
  EXPECT_THAT(exited.message(), ::testing::HasSubstr("command: /bin/false"));
}
