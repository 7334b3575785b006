// The control connection and the request machine against a scripted server:
// replies and their judging, the welcome, closing, aborting and the log.

#include <gtest/gtest.h>

#include "FtpTestClient.h"
#include "ftp/ReplyParsing.h"
#include "platform/Sockets.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/TestPlatform.h"

using peers::FakeFtpServer;
using Lines = std::vector<std::string>;

namespace {

// A client and a scripted server; most scripts begin with LogIn().
class FtpSession : public FtpScriptedSession {};

}  // namespace

// ParseInteger skips leading blanks and tabs, takes one sign and stops at the first non-digit,
// reporting in pos where it stopped. For example, "  \t42x" yields 42 with pos 5: two blanks, a
// tab and two digits, with the x left unread. Text with no digits yields 0 and leaves pos at 0. A
// value too large for 64 bits comes back as INT64_MAX with all 23 digits consumed.
TEST(FtpReplyParsing, IntegersQuotedStringsAndReplyLines) {
  struct IntCase {
    std::string text;
    std::int64_t value;
    std::size_t end;
  } ints[] = {{"213 1024", 213, 3},         {"  \t42x", 42, 5},        {"-17", -17, 3},
              {"+5 rest", 5, 2},            {"abc", 0, 0},             {"", 0, 0},
              {"5000000000", 5000000000, 10}, {"99999999999999999999999", INT64_MAX, 23}};
  for (const auto& c : ints) {
    // pos starts at 0 for every case, so each expected end is an index from the start of the text.
    std::size_t pos = 0;
    EXPECT_EQ(ParseInteger(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
  struct QuoteCase {
    std::string text;
    std::string value;
  } quotes[] = {{" \"/home/anna\" is current", "/home/anna"},
                {"\"a\"\"b\"", "a\"b"},
                {"no quote", ""},
                {"\"unterminated", "unterminated"},
                {"\"\"", ""}};
  // A doubled quote inside the quotes stands for one quote, so "a""b" gives a"b. Text without an
  // opening quote gives an empty string, and an unterminated quote returns everything after it.
  for (const auto& c : quotes) {
    std::size_t pos = 0;
    EXPECT_EQ(ParseQuotedString(c.text, pos), c.value) << c.text;
  }
  using K = ReplyLineKind;
  // A three-digit code followed by a blank or by nothing is Final, and one followed by a dash is
  // Continuation. Empty lines and lines that begin with a blank or a letter are Text. Digit-led
  // lines that are not such a code are Malformed: a letter inside, two or four digits, or 099 and
  // 600 (599 is still Final).
  struct LineCase {
    std::string text;
    ReplyLineKind kind;
    int code;
  } lines[] = {{"220 Ready", K::Final, 220}, {"220", K::Final, 220},       {"230-Welcome", K::Continuation, 230},
               {"", K::Text, 0},             {" 230 x", K::Text, 0},       {"Hello", K::Text, 0},
               {"2a0 x", K::Malformed, 0},   {"99 x", K::Malformed, 0},    {"099 x", K::Malformed, 0},
               {"2200 x", K::Malformed, 0},  {"600 x", K::Malformed, 0},   {"599 x", K::Final, 599}};
  for (const auto& c : lines) {
    // code starts at 0 in each case, so the expected 0 for Text and Malformed lines holds whether
    // the classifier clears it or leaves it.
    int code = 0;
    EXPECT_EQ(ClassifyReplyLine(c.text, code), c.kind) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
  struct SizeCase {
    std::string text;
    std::optional<std::int64_t> size;
  } sizes[] = {{"213 1024", 1024}, {"213  5000000000 ", 5000000000}, {"213", std::nullopt},
               {"213 -5", std::nullopt}, {"213 none", std::nullopt}};
  // The number after 213 may have extra blanks around it. A missing number, a negative one or a
  // word all give nullopt rather than 0.
  for (const auto& c : sizes) EXPECT_EQ(ParseSizeReply(c.text), c.size) << c.text;
  struct AnnouncedCase {
    std::string text;
    std::optional<std::int64_t> size;
  } announced[] = {{"150 Opening BINARY mode data connection for big (1000 bytes).", 1000},
                   {"150 Opening data connection for a (b) (77 Bytes)", 77},
                   {"150 Opening data connection for f (12  BYTES)", 12},
                   {"150 File status okay. About to open data connection.", std::nullopt},
                   {"150 Opening (12 bytes", std::nullopt},
                   {"150 Opening (x bytes)", std::nullopt},
                   {"150 (12 kbytes)", std::nullopt}};
  // The size is read from the last "(N bytes)" group, so "a (b) (77 Bytes)" gives 77. The word is
  // matched in any case and a doubled blank is allowed. An unclosed group, a non-numeric count or
  // another unit such as kbytes give nullopt.
  for (const auto& c : announced) EXPECT_EQ(ParseAnnouncedSize(c.text), c.size) << c.text;
}

TEST(FtpControl, MultiLineRepliesAreJudgedOnTheirLastLine) {
  FakeFtpServer server;
  // The welcome arrives as two lines, and only its final 220 line ends it. The login is answered
  // 230 straight after USER, so the client skips PASS and goes on to FEAT.
  server.Reply("220-Hello").Reply("220 Ready").Expect("USER anna")
      .Send("230-Welcome\r\n230-Rules\r\n230 Logged in\r\n").Expect("FEAT").Reply("211 No extensions");
  server.Start();
  FtpTestClient c;
  c.UseServer(server.Port());
  int responses = 0;
  c->OnResponse = [&](QObject*) { ++responses; };
  EXPECT_TRUE(c->Connect());
  ASSERT_TRUE(c.WaitEnds(1));
  EXPECT_EQ(c.ends[0].error, 0);
  // OnResponse fires once per received line, continuation lines included: six, matching the six
  // "<" entries in the log.
  EXPECT_EQ(responses, 6);
  EXPECT_EQ(c.log, (Lines{"< 220-Hello", "< 220 Ready", "> USER anna", "< 230-Welcome", "< 230-Rules",
                          "< 230 Logged in", "> FEAT", "< 211 No extensions"}))
      << "230 to USER: no PASS";
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpSession, RepliesSplitAcrossReadsAndSeveralInOneRead) {
  // The welcome drips in over three reads 50 ms apart. The answer to PASS packs an empty line, a
  // text line, a blank-led line and the real 230 into one write. The reply to PWD shares its read
  // with a stray 200.
  server.Send("22").Pause(50).Send("0 Re").Pause(50).Send("ady\r\n").Expect("USER anna")
      .Send("331 Password\r\n").Expect("PASS secret").Send("\r\nfoo bar\r\n 230 no\r\n230 In\r\n")
      .Expect("FEAT").Send("211 No extensions\r\n").Expect("PWD").Send("257 \"/a\"\"b\" is current\r\n200 stray\r\n");
  Connect();
  EXPECT_TRUE(c->Pwd());
  EXPECT_EQ(c->DirResult(), "/a\"b");
  // Two ends are expected: the connect sequence and Pwd.
  ASSERT_TRUE(c.WaitEnds(2));
  ASSERT_TRUE(server.WaitDone());
  // Empty lines and lines beginning with a letter or a blank are logged, then skipped.
  EXPECT_TRUE(c.Logged("< foo bar"));
  EXPECT_TRUE(c.Logged("< ")) << "an empty line is logged too";
  EXPECT_TRUE(c.Logged("< 200 stray")) << "an unsolicited reply is logged";
  // The stray 200 that followed in the same read does not replace PWD's 257 as the status.
  EXPECT_EQ(c->StatusCode(), 257);
}

TEST_F(FtpSession, EmptyCodeListTakesAnyReplyBelow500AndErrorMessageKeepsTheFirstFailure) {
  // QuoteAsync sends the text held in LocalFileName as the command. With an empty list of expected
  // codes, any reply below 500 is a success: 450 passes and 500 fails with its own code.
  // ErrorMessage then keeps that first failure, while LastResponse follows every reply.
  LogIn().Expect("NOOP").Reply("450 Busy").Expect("NOOP").Reply("500 What")
      .Expect("CWD /x").Reply("550 No such dir").Expect("PWD").Reply("530 Not now")
      .Expect("SYST").Reply("215 UNIX");
  Connect();
  c->SetLocalFileName("NOOP");
  c->QuoteAsync();
  ASSERT_TRUE(c.WaitEnds(2));
  c->QuoteAsync();
  ASSERT_TRUE(c.WaitEnds(3));
  // ends[0] is the connect, and ends[1] and ends[2] are the two NOOPs.
  EXPECT_EQ(c.ends[1].error, 0) << "450 counts as success with an empty code list";
  EXPECT_EQ(c.ends[2].error, 500);
  EXPECT_EQ(c->ErrorMessage(), "500 What");
  c->SetHostDirName("/x");
  EXPECT_FALSE(c->Cwd());
  EXPECT_FALSE(c->Pwd());
  EXPECT_EQ(c->ErrorMessage(), "500 What") << "single commands keep the first failure";
  EXPECT_EQ(c->LastResponse(), "530 Not now");
  c->SystAsync();
  // Six ends: connect, two quotes, Cwd, Pwd and Syst, so index 5 is Syst.
  ASSERT_TRUE(c.WaitEnds(6));
  EXPECT_EQ(c.ends[5].kind, TFtpRequest::SystAsync);
  EXPECT_EQ(c.ends[5].error, 0);
  ASSERT_TRUE(server.WaitDone());
}

TEST(FtpControl, WelcomeOtherThan220ClosesTheSessionBeforeTheRequestEnds) {
  FakeFtpServer server;
  // The server holds the connection for 500 ms after its 421. The "closed 0" seen before the
  // request ends therefore comes from the client closing on its own.
  server.Reply("421 Too many users").Pause(500);
  server.Start();
  FtpTestClient c;
  c.UseServer(server.Port());
  EXPECT_FALSE(c->Connect());
  ASSERT_TRUE(c.WaitEnds(1));
  EXPECT_EQ(c.events, (Lines{"closed 0", "done ConnectAsync 421"}));
  EXPECT_EQ(c->ErrorMessage(), "421 Too many users");
  EXPECT_FALSE(c->ControlConnected());
}

TEST(FtpControl, RefusedConnectAndFailedLookupEndTheRequestWithTheirCodeAndFail) {
  // A bound port with nobody listening refuses.
  platform::SOCKET idle = platform::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  int len = sizeof a;
  platform::bind(idle, reinterpret_cast<sockaddr*>(&a), sizeof a);
  platform::getsockname(idle, reinterpret_cast<sockaddr*>(&a), &len);

  FtpTestClient c;
  c.UseServer(ntohs(a.sin_port));
  EXPECT_FALSE(c->Connect()) << "a connection that failed is not a success";
  ASSERT_TRUE(c.WaitEnds(1));
  // Only a done event is seen: no connected and no closed, since the control connection never
  // opened.
  EXPECT_EQ(c.events, (Lines{"done ConnectAsync 10061"}));
  // The failure is reported as a 500 reply carrying the socket error's text and number.
  EXPECT_EQ(c->LastResponse(), "500 Connection refused (Winsock error #10061)");
  // State returns to Ready, so the second Connect below may start.
  EXPECT_EQ(c->State(), TFtpClientState::ftpStateReady);

  // The reserved .invalid top-level name never resolves, so this lookup fails and the request ends
  // with the lookup's error code.
  c->SetHostName("no-such-host.invalid");
  EXPECT_FALSE(c->Connect());
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.ends[1].error, 11001);
  EXPECT_EQ(c->ErrorMessage(), "500 Host not found (Winsock error #11001)");
  platform::closesocket(idle);
}

TEST_F(FtpSession, QuitEndsWith221AndALateCloseReportsNothingMore) {
  // The server closes the control connection right after its 221. The client has already reported
  // "closed 0" and ended QuitAsync, so the late close must add no third end.
  LogIn().Expect("QUIT").Reply("221 Bye").CloseControl();
  Connect();
  EXPECT_TRUE(c->Quit());
  ASSERT_TRUE(c.WaitEnds(2));
  EXPECT_EQ(c.events, (Lines{"connected 0", "done ConnectAsync 0", "closed 0", "done QuitAsync 0"}));
  peers::Settle(200);
  EXPECT_EQ(c.ends.size(), 2u);
  // Once quit, the client counts as unconnected, and a new request throws instead of starting.
  EXPECT_THROW(c->PwdAsync(), FtpException);
}

TEST_F(FtpSession, AbortWhileIdleClosesWithoutEndingARequest) {
  LogIn();
  Connect();
  // With no request running, abort closes the connection and logs "closed 0" but emits no done
  // event. State is Ready at once, before any settling.
  c->AbortAsync();
  EXPECT_EQ(c->State(), TFtpClientState::ftpStateReady);
  peers::Settle(200);
  EXPECT_EQ(c.events, (Lines{"connected 0", "done ConnectAsync 0", "closed 0"}));
  EXPECT_FALSE(c->ControlConnected());
}

TEST(FtpControl, AbortWhileResolvingEndsWith10004) {
  TestNames().SetHosts({{"slow.test", {"127.0.0.1"}}});
  // Holding lookups keeps the client in Resolving, so the abort lands during the lookup itself.
  TestNames().Hold(true);
  FtpTestClient c;
  c->SetHostName("slow.test");
  c.UseServer(21);
  c->ConnectAsync();
  EXPECT_EQ(c->State(), TFtpClientState::ftpStateResolving);
  c->AbortAsync();
  ASSERT_TRUE(c.WaitEnds(1));
  EXPECT_EQ(c.ends[0].error, 10004);
  EXPECT_EQ(c->ErrorMessage(), "500 Interrupted system call (Winsock error #10004)");
  // The hold and the host table are reset so that later tests do not inherit them.
  TestNames().Hold(false);
  TestNames().SetHosts({});
}

TEST_F(FtpSession, CommandsAreLoggedAsRewrittenAndRefusalsHappenBeforeSending) {
  LogIn().Expect("CWD /rewritten").Reply("250 Ok");
  // A request on a client that has not connected throws before any sequence starts.
  EXPECT_THROW(c->PwdAsync(), FtpException) << "not connected";
  Connect();
  // OnCommand may rewrite the command before it is sent. The log and the server both see the
  // rewritten form.
  c->OnCommand = [](QObject*, std::string& cmd) {
    if (cmd.starts_with("CWD")) cmd = "CWD /rewritten";
  };
  c->SetHostDirName("/original");
  EXPECT_TRUE(c->Cwd());
  EXPECT_TRUE(c.Logged("> CWD /rewritten"));
  c->SetHostDirName("");
  // The blocking Cwd turns the refusal of an empty directory name into false. The async form
  // throws it.
  EXPECT_FALSE(c->Cwd()) << "refusal dropped";
  EXPECT_THROW(c->CwdAsync(), FtpException);
  try {
    c->CwdAsync();
  } catch (const FtpException& e) {
    EXPECT_STREQ(e.what(), "HostDirName emtpy");
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpSession, LineBreaksInArgumentsAreRefusedBeforeAnythingIsSent) {
  LogIn();
  Connect();
  // A line break in any argument could smuggle a second command into the stream. Each request
  // refuses with FtpException before sending, and the server's command list shows only the login.
  c->SetHostFileName("a.txt\r\nDELE b.txt");
  EXPECT_THROW(c->MkdAsync(), FtpException);
  EXPECT_THROW(c->GetAsync(), FtpException);
  c->SetLocalFileName("NOOP\nDELE b.txt");
  EXPECT_THROW(c->QuoteAsync(), FtpException);
  c->SetHostDirName("x\r\nRMD y");
  // The check comes at the start of the sequence, so no PORT or other step of the listing goes out
  // first.
  EXPECT_THROW(c->DirectoryAsync(), FtpException) << "refused at the start of the sequence";
  peers::Settle(200);
  EXPECT_EQ(server.Commands(), (Lines{"USER anna", "PASS secret", "FEAT"}));
  EXPECT_EQ(c->State(), TFtpClientState::ftpStateReady);
  // The refusal of a password names the command, never a part of the password.
  FtpTestClient unconnected;
  // Both paths that send PASS are tried: PassAsync on the connected client, and ConnectAsync,
  // whose login would send it. Either way the message names only the command.
  for (FtpTestClient* client : {&c, &unconnected}) {
    (*client)->SetPassWord("se\ncret");
    try {
      client == &c ? (*client)->PassAsync() : (*client)->ConnectAsync();
      ADD_FAILURE() << "not refused";
    } catch (const FtpException& e) {
      EXPECT_STREQ(e.what(), "Command contains a line break: PASS");
    }
  }
}

TEST_F(FtpSession, LinesEndingInLfAloneOrHoldingANulAreRead) {
  using namespace std::string_literals;
  server.Send("220 Ready\n").Expect("USER anna").Send("331 Password\n").Expect("PASS secret").Send("230 In\n")
      .Expect("FEAT").Send("211 No extensions\n").Expect("PWD").Send("257 \"/x\" is\0 current\r\n"s);
  Connect();
  EXPECT_TRUE(c->Pwd());
  EXPECT_EQ(c->DirResult(), "/x");
  // The NUL inside the line is kept in LastResponse and does not end the line.
  EXPECT_EQ(c->LastResponse(), "257 \"/x\" is\0 current"s);
  ASSERT_TRUE(server.WaitDone());
}

TEST(FtpControl, RepliesThatBreakTheProtocolEndTheSessionAndTheRequestAtOnce) {
  const auto repeat = [](const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  // Both limits, 10000 lines and 1 MiB, share one message.
  const std::string tooLong = "Reply too long (more than 10000 lines or 1 MiB)";
  struct Case {
    const char* what;
    std::string reply;
    std::string message;
  } cases[] = {
      {"a code with a letter", "2a0 Ok\r\n", "Invalid reply: 2a0 Ok"},
      {"a code of two digits", "99 Ok\r\n", "Invalid reply: 99 Ok"},
      {"a code beyond 16 bits", "65536 Hello\r\n", "Invalid reply: 65536 Hello"},
      {"a code above 599", "600 Odd\r\n", "Invalid reply: 600 Odd"},
      {"a line that never ends", std::string(5000, 'x'), "Reply line too long"},
      {"10001 lines", repeat("257-more\r\n", 10001), tooLong},
      {"more than 1 MiB", repeat("257-" + std::string(1018, 'm') + "\r\n", 1025), tooLong},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFtpServer server;
    server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
        .Expect("FEAT").Reply("211 No extensions").Expect("PWD").Send(k.reply);
    server.Start();
    FtpTestClient c;
    c.UseServer(server.Port());
    ASSERT_TRUE(c->Connect());
    EXPECT_FALSE(c->Pwd());
    // ends is checked right after Pwd returns, with no wait, so the failure must end the request
    // inside the blocking call.
    ASSERT_EQ(c.ends.size(), 2u) << "the request ended inside the call";
    // kClientFailure shows up as 500 in the done event checked below.
    EXPECT_EQ(c.ends[1].error, TCustomFtpCli::kClientFailure);
    EXPECT_EQ(c->ErrorMessage(), k.message);
    EXPECT_TRUE(c.Logged("! " + k.message));
    // The session closes before the request's done event, so a handler of OnRequestDone already
    // sees the connection gone.
    EXPECT_EQ(Lines(c.events.end() - 2, c.events.end()), (Lines{"closed 0", "done PwdAsync 500"}));
    EXPECT_FALSE(c->ControlConnected());
    ASSERT_TRUE(server.WaitDone());
  }
}

TEST_F(FtpSession, UnsolicitedRepliesBetweenRequestsAreLoggedAndTheNextRequestGetsItsOwn) {
  LogIn().Send("226 Late transfer reply\r\n421-Going down\r\n421 soon\r\n").Expect("PWD").Reply("257 \"/home\"");
  Connect();
  // The client waits until the last unsolicited line has been logged, so that PWD is sent only
  // after all of them arrived. The 421 must not be taken as PWD's answer.
  ASSERT_TRUE(peers::WaitUntil([&] { return c.Logged("< 421 soon"); }));
  EXPECT_TRUE(c.Logged("< 226 Late transfer reply"));
  EXPECT_TRUE(c->Pwd());
  EXPECT_EQ(c->DirResult(), "/home");
  // Unsolicited replies end no request: only the connect and Pwd ended.
  EXPECT_EQ(c.ends.size(), 2u);
  ASSERT_TRUE(server.WaitDone());
}

TEST_F(FtpSession, AReplyThatDripsInIsNotSilence) {
  // Each piece comes well within Timeout, the whole reply takes longer.
  LogIn().Expect("PWD").Send("257 ").Pause(900).Send("\"/sl").Pause(900).Send("ow\"").Pause(900).Send(" ok")
      .Pause(900).Send("\r\n");
  Connect();
  // With a 2 s timeout, each 0.9 s pause is shorter than the timeout, but the whole reply takes
  // 3.6 s. Pwd succeeding shows that the timeout restarts with each piece that arrives.
  c->SetTimeout(2);
  EXPECT_TRUE(c->Pwd()) << c->ErrorMessage();
  EXPECT_EQ(c->DirResult(), "/slow");
  ASSERT_TRUE(server.WaitDone());
}
