#include "tests/support/FtpScripts.h"

peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server, const std::string& features) {
  return server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In")
      .Expect("FEAT").Send(features);
}

peers::FakeFtpServer& ScriptDataPort(peers::FakeFtpServer& server, Mode mode) {
  if (mode == Mode::Passive)
    return server.Expect("EPSV").Reply("229 Entering Extended Passive Mode (|||" +
                                       std::to_string(server.PassivePort()) + "|)");
  return server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok");
}

peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing, Mode mode,
                                    const std::string& command) {
  ScriptDataPort(server, mode).Expect(command).Reply("150 Here it comes");
  if (mode == Mode::Passive)
    server.AcceptData();
  else
    server.ConnectData();
  return server.SendData(listing).CloseData().Reply("226 Done");
}
