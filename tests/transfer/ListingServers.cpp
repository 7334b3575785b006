/*
 * Logs in to a real FTP server on this computer as a minimal client and fetches one listing of the
 * odd folder, LIST or MLSD, as lines. Control wraps the control socket and reads replies while the
 * event loop runs, and Expect turns a reply's first digit into a gtest result that ListOddTree
 * returns at the first failure. The steps run in a fixed order: greeting, USER and PASS, TYPE A,
 * PASV, connecting the data socket, the command, reading until the server closes the data
 * connection, the closing reply, then QUIT. ListingServers pairs each server with the style its
 * listing follows.
 */
#include "tests/transfer/ListingServers.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpSocket>

#include "tests/support/EventWait.h"
#include "tests/support/InetutilsFtpdServer.h"
#include "tests/support/ProftpdServer.h"
#include "tests/support/PureFtpdServer.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/VsftpdServer.h"

namespace listing_test {

namespace {

// The control connection of a plain FTP client, waiting inside the event loop.
class Control {
 public:
  explicit Control(std::uint16_t port) {
    socket_.setProxy(QNetworkProxy::NoProxy);
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  }

  // The final line of the next reply; empty when none comes.
  std::string Reply() {
    for (;;) {
      const auto closed = [&] {
        return socket_.state() == QAbstractSocket::UnconnectedState || socket_.state() == QAbstractSocket::ClosingState;
      };
      // Gives up with an empty reply after kTimeoutMs, or when the socket closes before a whole
      // line is buffered.
      if (!peers::WaitUntil([&] { return socket_.canReadLine() || closed(); }, kTimeoutMs) || !socket_.canReadLine())
        return {};
      const std::string line = socket_.readLine().trimmed().toStdString();
      // Only "ddd " ends a reply: "211-Features" and a multi-line reply's inner lines are skipped,
      // and "226 Done" is returned.
      if (line.size() >= 4 && line[3] == ' ') return line;
    }
  }

  std::string Send(const std::string& command) {
    socket_.write((command + "\r\n").c_str());
    return Reply();
  }

  static constexpr int kTimeoutMs = 20000;

 private:
  QTcpSocket socket_;
};

// The reply's first digit is the one wanted.
::testing::AssertionResult Expect(const std::string& reply, char digit, const std::string& what) {
  if (!reply.empty() && reply[0] == digit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " answered \"" << reply << "\"";
}

template <typename Server>
std::unique_ptr<peers::RealFtpServer> Make() {
  return std::make_unique<Server>();
}

}  // namespace

std::vector<ListingServer> ListingServers() {
  // The pyftpdlib MLSD entry is {Mlsd, true, true}: it follows links and gives folders a size.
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

::testing::AssertionResult ListOddTree(const peers::RealFtpServer& server, const std::string& command,
                                       std::vector<std::string>& lines) {
  Control control(server.Port());
  if (auto greeted = Expect(control.Reply(), '2', "the server"); !greeted) return greeted;
  std::string reply = control.Send("USER " + server.UserName());
  // PASS goes only after a 331; a server that takes USER alone answers with a 2xx that is checked
  // next.
  if (reply.starts_with("331")) reply = control.Send("PASS " + server.Password());
  if (auto in = Expect(reply, '2', "the log-in"); !in) return in;
  if (auto ascii = Expect(control.Send("TYPE A"), '2', "TYPE A"); !ascii) return ascii;
  reply = control.Send("PASV");
  // For "227 Entering Passive Mode (127,0,0,1,195,80)" the groups are the host's four bytes and
  // the port's two; the host is ignored and localhost is used.
  const auto address = QRegularExpression(R"(\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\))").match(QString::fromStdString(reply));
  if (!reply.starts_with("227") || !address.hasMatch())
    return ::testing::AssertionFailure() << "PASV answered \"" << reply << "\"";
  QTcpSocket data;
  data.setProxy(QNetworkProxy::NoProxy);
  // The port is high byte times 256 plus low byte: 195*256+80 = 50000.
  data.connectToHost(QHostAddress(QHostAddress::LocalHost), address.captured(5).toUShort() * 256 + address.captured(6).toUShort());
  // A preliminary 1xx (150 or 125) means the transfer started; the listing and its end follow on
  // the data socket.
  if (auto started = Expect(control.Send(command + " /" + kOddFolder), '1', command); !started) return started;
  QByteArray text;
  // The bytes are collected on every poll, and the listing ends only when the server closes the
  // data connection.
  const bool closed = peers::WaitUntil(
      [&] {
        text += data.readAll();
        return data.state() == QAbstractSocket::UnconnectedState;
      },
      Control::kTimeoutMs);
  // Picks up whatever arrived together with the close.
  text += data.readAll();
  if (!closed) return ::testing::AssertionFailure() << command << ": the data connection stayed open";
  data.close();
  // The 226 that follows the data comes on the control connection.
  if (auto done = Expect(control.Reply(), '2', command); !done) return done;
  control.Send("QUIT");
  lines.clear();
  // SplitListingLines gives views into text, so each one is copied into a string before text goes
  // away.
  for (const std::string_view line : transfer::SplitListingLines({text.constData(), std::size_t(text.size())}))
    lines.emplace_back(line);
  return ::testing::AssertionSuccess();
}

}  // namespace listing_test
