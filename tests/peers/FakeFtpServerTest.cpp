/*
 * Drives the scripted FTP server with the blocking client to check its behaviour and its failure
 * reports. Each test builds a script with chained steps, starts the server, plays the client side
 * in order, then calls WaitDone, whose result is false with a message when the script did not run
 * as written. Data connections are made back to a listener whose port the client announces with
 * PORT.
 */
#include "tests/support/FakeFtpServer.h"

#include "tests/peers/BlockingClient.h"
#include "tests/support/EventWait.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using peers::Closing;
using peers::FakeFtpServer;
using peers_test::BlockingSocket;
using peers_test::PortCommand;

TEST(FakeFtpServer, RunsAScriptedSessionWithActiveTransfers) {
  FakeFtpServer server;
  // The welcome is split by a 30 ms pause, so ReadLine must join two reads.
  server.Send("22")  // the welcome line in two pieces
      .Pause(30)
      .Send("0 Fake ready\r\n")
      .Expect("USER anna")
      .Reply("331 Password please")
      .ExpectPrefix("PASS ")
      .Send("230-Welcome\r\n230 Logged in\r\n")  // a multi-line reply in one write
      // A retrieval, connecting back as soon as PORT arrives.
      .ExpectPrefix("PORT 127,0,0,1,")
      .ConnectData()
      .Reply("200 PORT ok")
      .Expect("RETR a.txt")
      .Reply("150 Opening")
      .SendData("hello ")
      .Pause(20)
      .SendData("world")
      .CloseData()
      .Reply("226 Done")
      // A store, connecting back after the command.
      .ExpectPrefix("PORT ")
      .Reply("200 PORT ok")
      .Expect("STOR b.txt")
      .ConnectData()
      .Reply("150 Go ahead")
      .ReceiveDataUntilClosed()
      .Reply("226 Stored")
      .Expect("QUIT")
      .Reply("221 Bye")
      .CloseControl();
  server.Start();

  BlockingSocket control;
  ASSERT_EQ(control.Connect(server.Port()), 0);
  EXPECT_EQ(control.ReadLine(), "220 Fake ready");
  control.SendAll("USER anna\r\n");
  EXPECT_EQ(control.ReadReply(), "331 Password please");
  control.SendAll("PASS secret\r\n");
  EXPECT_EQ(control.ReadLine(), "230-Welcome");
  EXPECT_EQ(control.ReadLine(), "230 Logged in");

  // One listener serves both transfers: each Listen closes it and binds a new port.
  BlockingSocket listener;
  std::string retrPort = PortCommand(listener.Listen());
  control.SendAll(retrPort + "\r\n");
  // The script connects back before replying to PORT, so the accept comes first.
  BlockingSocket data = listener.Accept();  // before the reply to PORT
  EXPECT_EQ(control.ReadReply(), "200 PORT ok");
  control.SendAll("RETR a.txt\r\n");
  EXPECT_EQ(control.ReadReply(), "150 Opening");
  EXPECT_EQ(data.ReadUntilClosed(), "hello world");
  EXPECT_EQ(control.ReadReply(), "226 Done");

  std::string storPort = PortCommand(listener.Listen());
  control.SendAll(storPort + "\r\n");
  EXPECT_EQ(control.ReadReply(), "200 PORT ok");
  control.SendAll("STOR b.txt\r\n");
  // Here the server connects only after STOR, so the accept follows that command.
  data = listener.Accept();
  EXPECT_EQ(control.ReadReply(), "150 Go ahead");
  const std::string upload(100000, 'x');
  data.SendAll(upload);
  // Closing the data socket is what ends ReceiveDataUntilClosed.
  data.Close();
  EXPECT_EQ(control.ReadReply(), "226 Stored");
  control.SendAll("QUIT\r\n");
  EXPECT_EQ(control.ReadReply(), "221 Bye");
  // After the 221 reply the script closes the control connection, so nothing more arrives.
  EXPECT_EQ(control.ReadUntilClosed(), "");

  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER anna", "PASS secret", retrPort, "RETR a.txt",
                                                         storPort, "STOR b.txt", "QUIT"}));
  EXPECT_EQ(server.ReceivedData(), upload);
}

TEST(FakeFtpServer, ReportsWhatWasExpectedAndWhatCame) {
  struct Case {
    std::function<void(FakeFtpServer&)> script;
    std::string clientSends;
    std::vector<std::string> messageParts;
  };
  // Step counts include one step before the scripted ones: a one-step script fails at "step 2 of
  // 2".
  const Case cases[] = {
      {[](FakeFtpServer& s) { s.Expect("USER anna"); }, "USER bob\r\n",
       {"step 2 of 2", "expect \"USER anna\"", "received \"USER bob\""}},
      {[](FakeFtpServer& s) { s.ExpectPrefix("PORT 127,0,0,1,"); }, "PORT 10,0,0,1,4,1\r\n",
       {"starting with \"PORT 127,0,0,1,\"", "received \"PORT 10,0,0,1,4,1\""}},
      {[](FakeFtpServer& s) { s.ExpectThat("is upper case", [](const std::string& l) { return l == "NOOP"; }); },
       "noop\r\n", {"expect a line that is upper case", "received \"noop\""}},
      {[](FakeFtpServer& s) { s.Expect("NOOP"); }, "NOOP\n", {"\"NOOP\\n\" does not end in CR LF"}},
      {[](FakeFtpServer& s) { s.Expect("NOOP"); }, "NO", {"the client closed the control connection", "\"NO\""}},
      {[](FakeFtpServer& s) { s.Expect("LIST").ConnectData(); }, "LIST\r\n", {"no PORT command was received"}},
      {[](FakeFtpServer& s) { s.Expect("PORT 1,2,3").ConnectData(); }, "PORT 1,2,3\r\n",
       {"\"PORT 1,2,3\" does not give an address"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clientSends);
    FakeFtpServer server;
    c.script(server);
    server.Start();
    BlockingSocket control;
    ASSERT_EQ(control.Connect(server.Port()), 0);
    control.SendAll(c.clientSends);
    // Input without a final newline ("NO") is followed by a close, so the server meets end of
    // stream mid-line; "NOOP\n" stays open and is judged by its missing CR.
    if (c.clientSends.back() != '\n') control.Close();
    const auto result = server.WaitDone();
    ASSERT_FALSE(result);
    for (const auto& part : c.messageParts) EXPECT_THAT(result.message(), ::testing::HasSubstr(part));
  }
}

TEST(FakeFtpServer, TimeOutNamesTheStepStillWaiting) {
  // Declared before the server, so it is destroyed after it.
  BlockingSocket quiet;  // outlives the server: its closing must not reach the script
  FakeFtpServer silent;
  silent.Reply("220 Ready").Expect("USER anna");
  silent.Start();
  ASSERT_EQ(quiet.Connect(silent.Port()), 0);
  EXPECT_EQ(quiet.ReadLine(), "220 Ready");
  // Only 200 ms, so the script is still waiting for "USER anna" when the wait gives up.
  const auto timedOut = silent.WaitDone(200);
  ASSERT_FALSE(timedOut);
  EXPECT_THAT(timedOut.message(), ::testing::HasSubstr("did not finish within 200 ms; step 3 of 3 (expect "
                                                       "\"USER anna\") was still waiting"));
  EXPECT_THAT(timedOut.message(), ::testing::HasSubstr("command lines received: none"));
}

TEST(FakeFtpServer, ConnectsFromAForeignAddressAndSeesTheClientRefuse) {
  FakeFtpServer server;
  server.ExpectPrefix("PORT ").ConnectData("127.0.0.2").ReceiveDataUntilClosed().Reply("200 Ok");
  server.Start();
  BlockingSocket control, listener;
  ASSERT_EQ(control.Connect(server.Port()), 0);
  control.SendAll(PortCommand(listener.Listen()) + "\r\n");
  std::string peer;
  BlockingSocket data = listener.Accept(&peer);
  EXPECT_EQ(peer, "127.0.0.2");
  // Closing without reading ends the server's receive with no data, and the script still sends its
  // reply.
  data.Close();  // the refusal
  EXPECT_EQ(control.ReadReply(), "200 Ok");
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.ReceivedData(), "");
}

TEST(FakeFtpServer, ResetsConnectionsAndTakesANewControlConnection) {
  FakeFtpServer server;
  server.ExpectPrefix("PORT ")
      .ConnectData()
      .SendData("partial")
      .CloseData(Closing::Reset)
      .CloseControl(Closing::Reset)
      .AcceptControl()
      .Reply("220 Again")
      .Expect("NOOP");
  server.Start();

  BlockingSocket control, listener;
  ASSERT_EQ(control.Connect(server.Port()), 0);
  control.SendAll(PortCommand(listener.Listen()) + "\r\n");
  BlockingSocket data = listener.Accept();
  std::string got;
  long n;
  // "partial" may or may not arrive before the reset, so only the final result is checked: -1 with
  // ECONNRESET.
  while ((n = data.ReadSome(got)) > 0) {
  }
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errno, ECONNRESET);
  // Cleared because the control read is checked only for its reset, not for any bytes.
  got.clear();
  EXPECT_EQ(control.ReadSome(got), -1);
  EXPECT_EQ(errno, ECONNRESET);

  BlockingSocket again;
  ASSERT_EQ(again.Connect(server.Port()), 0);
  EXPECT_EQ(again.ReadLine(), "220 Again");
  again.SendAll("NOOP\r\n");
  ASSERT_TRUE(server.WaitDone());
  // Lines after the end of the script are still recorded.
  again.SendAll("QUIT\r\n");
  const auto commands = [&] { return server.Commands(); };
  // Three lines by then: the PORT line, "NOOP" and "QUIT".
  EXPECT_TRUE(peers::WaitUntil([&] { return commands().size() == 3; }, 5000));
  EXPECT_EQ(commands().back(), "QUIT");
}

TEST(FakeFtpServer, AFailureNoWaitReportedFailsTheTestAtTheEnd) {
  // The server is destroyed without WaitDone; its failure must still be reported, as the one
  // non-fatal failure this block expects.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeFtpServer server;
        server.Expect("USER anna");
        server.Start();
        BlockingSocket control;
        ASSERT_EQ(control.Connect(server.Port()), 0);
        control.SendAll("USER bob\r\n");
        // Once the line is recorded, the server judges it before it waits again.
        ASSERT_TRUE(peers::WaitUntil([&] { return !server.Commands().empty(); }, 5000));
      },
      "received \"USER bob\"");
}
