/*
 * Each function adds a fixed exchange to a FakeFtpServer's script and returns that server, so
 * steps chain in the order the client sends its commands: log-in first, then a data port, then a
 * transfer.
 */
#include "tests/support/FtpScripts.h"

peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server, const std::string& features) {
  // The features go out through Send as given, since they already carry their own CRLF line ends
  // and may span several lines.
  return server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
      .Expect("FEAT").Send(features);
}

peers::FakeFtpServer& ScriptDataPort(peers::FakeFtpServer& server, Mode mode) {
  if (mode == Mode::Passive)
    return server.Expect("EPSV").Reply("229 Entering Extended Passive Mode (|||" +
                                       std::to_string(server.PassivePort()) + "|)");
  // Only the prefix is checked, because the port the client offers differs from run to run.
  return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok");
}

peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing, Mode mode,
                                    const std::string& command) {
  ScriptDataPort(server, mode).Expect(command).Reply("150 Here it comes");
  // The data connection comes after the 150 reply: in passive mode the server accepts the client's
  // connection, in active mode it connects to the port from PORT.
  if (mode == Mode::Passive)
    server.AcceptData();
  else
    server.ConnectData();
  return server.SendData(listing).CloseData().Reply("226 Done");
}

peers::FakeFtpServer& ScriptRetrieve(peers::FakeFtpServer& server, const std::string& name, const std::string& bytes,
                                     std::optional<std::size_t> size) {
  // A size that differs from the bytes sent tests a mismatch: "abcd" with size 10 answers "213 10"
  // yet sends 4 bytes. Retrieval is always active mode.
  return server.Expect("SIZE " + name)
      .Reply("213 " + std::to_string(size.value_or(bytes.size())))
      .ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect("RETR " + name)
      .Reply("150 Opening")
      .ConnectData()
      .SendData(bytes)
      .CloseData()
      .Reply("226 Done");
}

peers::FakeFtpServer& ScriptStore(peers::FakeFtpServer& server, const std::string& name, const std::string& command) {
  // The server reads until the client closes the data connection, and only then answers 226.
  return server.ExpectPrefix("PORT ")
      .Reply("200 Port ok")
      .Expect(command + " " + name)
      .Reply("150 Go")
      .ConnectData()
      .ReceiveDataUntilClosed()
      .Reply("226 Done");
}
