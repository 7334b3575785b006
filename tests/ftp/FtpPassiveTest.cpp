// Passive mode against a scripted server: EPSV, PASV where EPSV is unknown, the
// replies' numbers wherever they stand, the server's own address whatever the
// reply names, and every failure of the data connection ending the request.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>

#include "FtpTestClient.h"
#include "LocalFaults.h"
#include "platform/Messages.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/PortReservation.h"

using peers::Closing;
using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// "{port}", "{p1}" and "{p2}" in text replaced by the port, whole and as PASV's two numbers.
std::string WithPort(std::string text, std::uint16_t port) {
  // Every occurrence is replaced; the search starts again from the beginning after each
  // replacement and ends because the values contain no braces. For example, port 5000 gives {p1} =
  // 19 and {p2} = 136, since 19*256 + 136 = 5000.
  const std::pair<std::string, std::string> fields[] = {
      {"{port}", std::to_string(port)}, {"{p1}", std::to_string(port / 256)}, {"{p2}", std::to_string(port % 256)}};
  for (const auto& [field, value] : fields)
    for (auto at = text.find(field); at != std::string::npos; at = text.find(field))
      text.replace(at, field.size(), value);
  return text;
}

// Builds a well-formed 229 reply in the (|||port|) form.
std::string Epsv229(std::uint16_t port) {
  return WithPort("229 Entering Extended Passive Mode (|||{port}|)", port);
}

class FtpPassive : public FtpFileSession {
 protected:
  // Every test in this fixture uses passive mode.
  void SetUp() override {
    FtpFileSession::SetUp();
    c->SetPassive(true);
  }
  // Checks after every test that no PORT command reached the server.
  void TearDown() override {
    for (const std::string& command : server.Commands())
      EXPECT_FALSE(command.starts_with("PORT")) << "passive mode never sends PORT";
  }

  // EPSV answered with the server's passive port.
  FakeFtpServer& Epsv() {
    // The reply names the fake server's own passive listener, so the data connection can really be
    // made.
    return server.Expect("EPSV").Reply(Epsv229(server.PassivePort()));
  }
  // The retrieval of name, answered with data.
  FakeFtpServer& Retrieve(const std::string& name, const std::string& data) {
    // Scripts a full download: a 150 reply, accepting the data connection, sending the bytes,
    // closing, and a 226 reply.
    return server.Expect("RETR " + name).Reply("150 Opening").AcceptData().SendData(data).CloseData()
        .Reply("226 Transfer complete");
  }
  // Sets the same name for the remote file and for the local file in the test folder.
  void Get(const char* name) {
    c->SetHostFileName(name);
    c->SetLocalFileName(Path(name));
  }
};

}  // namespace

// The whole script is built before the session starts, one EPSV reply per case. A PASV reply is
// added only where EPSV is refused, and RETR only where the case succeeds. The malformed cases
// cover port 0, port 65536, two bars, a wrong closing mark, five or seven numbers, an octet of
// 256, a port byte of 1000 and the port 0,0.
TEST_F(FtpPassive, RepliesToEpsvAndPasvAreReadWhereverTheirNumbersStandOrRefused) {
  const struct Case {
    const char* epsv;    // {port}, {p1} and {p2} stand for the passive port
    const char* pasv;    // asked for when EPSV is refused
    std::uint16_t code;  // 0: the file arrives
    std::string message;  // of a failure, logged with "! " in front; of a success, a note logged
  } cases[] = {
      {"229 Entering Extended Passive Mode (|||{port}|)", nullptr, 0, ""},
      {"229 Extended passive (!!!{port}!) ok", nullptr, 0, ""},
      {"500 EPSV not understood", "227 Entering Passive Mode (127,0,0,1,{p1},{p2})", 0, ""},
      {"502 Command not implemented", "227 Entering Passive Mode 127,0,0,1,{p1},{p2}", 0, ""},
      {"500 ?", "227 Mode 2 =127, 0, 0, 1, {p1}, {p2}.", 0, ""},
      // A private or foreign address: the client connects to the server it talks to.
      {"500 ?", "227 Entering Passive Mode (10,1,2,3,{p1},{p2})", 0,
       "! Passive address 10.1.2.3 ignored: connecting to the server at 127.0.0.1"},
      // Refused.
      {"500 EPSV not understood", "502 PASV not implemented", 502, "Passive mode refused by the server"},
      {"500 EPSV not understood", "425 Can't open passive connection", 425, "Passive mode refused by the server"},
      {"421 Too busy", nullptr, 421, "Passive mode refused by the server"},
      // Malformed.
      {"229 Entering Extended Passive Mode", nullptr, 500,
       "Invalid passive mode reply: 229 Entering Extended Passive Mode"},
      {"229 (|||0|)", nullptr, 500, "Invalid passive mode reply: 229 (|||0|)"},
      {"229 (|||65536|)", nullptr, 500, "Invalid passive mode reply: 229 (|||65536|)"},
      {"229 (||{port}|)", nullptr, 500, "Invalid passive mode reply: 229 (||{port}|)"},
      {"229 (|||{port}!)", nullptr, 500, "Invalid passive mode reply: 229 (|||{port}!)"},
      {"500 ?", "227 Entering Passive Mode", 500, "Invalid passive mode reply: 227 Entering Passive Mode"},
      {"500 ?", "227 (127,0,0,1,{p1})", 500, "Invalid passive mode reply: 227 (127,0,0,1,{p1})"},
      {"500 ?", "227 (127,0,0,1,0,{p1},{p2})", 500, "Invalid passive mode reply: 227 (127,0,0,1,0,{p1},{p2})"},
      {"500 ?", "227 (127,0,0,256,{p1},{p2})", 500, "Invalid passive mode reply: 227 (127,0,0,256,{p1},{p2})"},
      {"500 ?", "227 (127,0,0,1,1000,1)", 500, "Invalid passive mode reply: 227 (127,0,0,1,1000,1)"},
      {"500 ?", "227 (127,0,0,1,0,0)", 500, "Invalid passive mode reply: 227 (127,0,0,1,0,0)"},
  };
  // The port is read once; every case points at the same passive listener.
  const std::uint16_t port = server.PassivePort();
  LogIn();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    server.Expect("EPSV").Reply(WithPort(cases[i].epsv, port));
    if (cases[i].pasv) server.Expect("PASV").Reply(WithPort(cases[i].pasv, port));
    // Failing cases get no RETR in the script. A RETR sent anyway would break the scripted order.
    if (cases[i].code == 0) Retrieve("f" + std::to_string(i), "data " + std::to_string(i));
  }
  Connect();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    // The trace names the reply that decides the case: the PASV reply where there is one,
    // otherwise the EPSV reply.
    SCOPED_TRACE(k.pasv ? k.pasv : k.epsv);
    const std::string name = "f" + std::to_string(i);
    Get(name.c_str());
    // Get must succeed exactly in the cases whose code is 0.
    EXPECT_EQ(c->Get(), k.code == 0) << c->ErrorMessage();
    EXPECT_EQ(c.ends.back().kind, TFtpRequest::GetAsync);
    EXPECT_EQ(c.ends.back().error, k.code);
    const std::string message = WithPort(k.message, port);
    if (k.code == 0) {
      EXPECT_EQ(Read(name.c_str()), "data " + std::to_string(i));
      if (!message.empty()) {
        EXPECT_TRUE(c.Logged(message));
      }
    } else {
      EXPECT_EQ(c->ErrorMessage(), message);
      EXPECT_TRUE(c.Logged("! " + message));
      // A failed passive setup must create no local file.
      EXPECT_EQ(Read(name.c_str()), "<absent>");
    }
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpPassive, TransfersKeepTheirFilesProgressAndStatistics) {
  std::string upload;
  // The 5000 bytes include zero and every other byte value, cycling through them, not plain text.
  for (int i = 0; i < 5000; ++i) upload += static_cast<char>(i * 7);
  LogIn();
  // STOR and APPE each read until the client closes the data connection. The server therefore ends
  // up holding the upload twice, which is checked at the end.
  Epsv().Expect("STOR up.bin").Reply("150 Go").AcceptData().ReceiveDataUntilClosed().Reply("226 Stored");
  Epsv().Expect("APPE up.bin").Reply("150 Go").AcceptData().ReceiveDataUntilClosed().Reply("226 Stored");
  // A refusal, a reset data connection and a complete copy, over a file the user has.
  Epsv().Expect("RETR f").Reply("550 No such file");
  // The data connection is reset after the four bytes "part". The server still replies 226 after a
  // 100 ms pause, yet the request must fail with 10054.
  Epsv().Expect("RETR f").Reply("150 Opening").AcceptData().SendData("part").CloseData(Closing::Reset).Pause(100)
      .Reply("226 Transfer complete");
  Epsv();
  Retrieve("f", std::string(3000, 'n'));
  Connect();
  Write("up.bin", upload);
  std::vector<std::int64_t> counts;
  // Every progress count is recorded; the last one after Append must equal the full 5000 bytes.
  c->OnProgress = [&](QObject*, std::int64_t count, bool&) { counts.push_back(count); };
  c->SetHostFileName("up.bin");
  c->SetLocalFileName(Path("up.bin"));
  EXPECT_TRUE(c->Put()) << c->ErrorMessage();
  EXPECT_TRUE(c->Append()) << c->ErrorMessage();
  EXPECT_EQ(c.ends.back().kind, TFtpRequest::AppendAsync);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 5000);

  // The existing local content must survive both failed downloads that follow.
  Write("f", "precious");
  Get("f");
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.ends.back().error, 550);
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.ends.back().error, 10054);
  EXPECT_EQ(c->ErrorMessage(), "Data connection: Connection reset by peer (Winsock error #10054)");
  EXPECT_EQ(Read("f"), "precious");
  // Neither the refusal nor the reset may leave a partial or temporary file in the folder.
  EXPECT_EQ(Entries(), (Lines{"f", "up.bin"})) << "no partial copy is left";
  counts.clear();
  EXPECT_TRUE(c->Get()) << c->ErrorMessage();
  EXPECT_EQ(Read("f"), std::string(3000, 'n'));
  EXPECT_EQ(Entries(), (Lines{"f", "up.bin"}));
  ASSERT_FALSE(counts.empty());
  // Progress for the new transfer starts at 0 after the earlier counts are cleared.
  EXPECT_EQ(counts.front(), 0);
  // Exactly one statistics line is logged, and it is for the single completed 3000-byte download.
  EXPECT_EQ(std::count_if(c.log.begin(), c.log.end(),
                          [](const std::string& line) { return line.starts_with("! 3000 bytes received/sent in "); }),
            1);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.ReceivedData(), upload + upload);
}

TEST_F(FtpPassive, ARefusedDataConnectionEndsTheRequestAndTheSessionGoesOn) {
  // The reserved port has no listener, so connecting to it is refused with 10061.
  peers::PortReservation closed;
  std::string error;
  ASSERT_TRUE(closed.Reserve(error)) << error;
  // No RETR is scripted; PWD follows EPSV directly, which shows the session goes on after the
  // failed Get.
  LogIn().Expect("EPSV").Reply(Epsv229(closed.Port()))
      .Expect("PWD").Reply("257 \"/\"");
  Connect();
  Get("f");
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.events.back(), "done GetAsync 10061");
  EXPECT_EQ(c->ErrorMessage(), "Cannot open the data connection: Connection refused (Winsock error #10061)");
  EXPECT_EQ(Read("f"), "<absent>");
  EXPECT_FALSE(c.Logged("> RETR f")) << "no transfer command without a data connection";
  EXPECT_TRUE(c->Pwd());
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpPassive, TimeoutBoundsTheDataConnectionsConnect) {
  // EPSV points at this port, so the data connection's connect stays pending until the timeout
  // ends it.
  UnansweredPort unanswered;
  LogIn().Expect("EPSV").Reply(Epsv229(unanswered.Port()));
  Connect();
  // The timeout is set after connecting, so it bounds only the transfer below.
  c->SetTimeout(1);
  Get("f");
  EXPECT_FALSE(c->Get());
  EXPECT_EQ(c.events.back(), "done GetAsync 426");
  EXPECT_EQ(c->ErrorMessage(), "426 Timeout");
  EXPECT_EQ(Read("f"), "<absent>");
  ASSERT_TRUE(server.WaitDone());
}

TEST(FtpPassiveTimeout, AServerSilentAfterACommandFailsWithTheTimeoutAndNotBefore) {
  QTemporaryDir dir;
  // Each script goes silent at a different point: after EPSV, after PASV, or after accepting the
  // data connection without sending any data.
  const std::function<void(FakeFtpServer&)> silentAfter[] = {
      [](FakeFtpServer& s) { s.Expect("EPSV"); },
      [](FakeFtpServer& s) { s.Expect("EPSV").Reply("500 Unknown").Expect("PASV"); },
      [](FakeFtpServer& s) {
        s.Expect("EPSV").Reply(Epsv229(s.PassivePort())).Expect("RETR f").Reply("150 Opening").AcceptData();
      },
  };
  for (const auto& script : silentAfter) {
    FakeFtpServer server;
    server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
        .Expect("FEAT").Reply("211 No extensions");
    script(server);
    server.Start();
    FtpTestClient c;
    c.UseServer(server.Port());
    c->SetPassive(true);
    ASSERT_TRUE(c->Connect());
    c->SetTimeout(1);
    c->SetHostFileName("f");
    c->SetLocalFileName(dir.filePath("f").toStdString());
    // GetTickCount counts milliseconds. At least 1000 elapsed shows the one-second timeout did not
    // fire early.
    const std::uint32_t start = platform::GetTickCount();
    EXPECT_FALSE(c->Get());
    EXPECT_GE(platform::GetTickCount() - start, 1000u) << c.log.back();
    EXPECT_EQ(c.events.back(), "done GetAsync 426");
    EXPECT_EQ(c->ErrorMessage(), "426 Timeout");
    ASSERT_TRUE(server.WaitDone());
  }
}

TEST_F(FtpPassive, AConnectionTheServerClosesBeforeTheCommandEndsTheTransfer) {
  // Closed while REST is answered, before RETR; the server then reports success.
  LogIn();
  // The server accepts the data connection and closes it at once, answers REST only after 200 ms,
  // then replies 150 and 226 without sending data. REST 5 follows from the 5-byte local file
  // "start".
  Epsv().AcceptData().CloseData().Expect("REST 5").Pause(200).Reply("350 Restarting").Expect("RETR f")
      .Reply("150 Opening").Reply("226 Transfer complete");
  Connect();
  Write("f", "start");
  Get("f");
  EXPECT_TRUE(c->RestGet()) << c->ErrorMessage();
  EXPECT_EQ(c.ends.back().kind, TFtpRequest::RestGetAsync);
  // Nothing was received, and the local file keeps its original five bytes.
  EXPECT_EQ(c->ByteCount(), 0);
  EXPECT_EQ(Read("f"), "start");
  ASSERT_TRUE(server.WaitDone());
}
