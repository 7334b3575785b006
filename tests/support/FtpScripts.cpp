#include "tests/support/FtpScripts.h"

peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server) {
  return server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret").Reply("230 In");
}

peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing, Mode mode) {
  if (mode == Mode::Passive)
    server.Expect("EPSV")
        .Reply("229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)")
        .Expect("LIST")
        .Reply("150 Here it comes")
        .AcceptData();
  else
    server.ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok").Expect("LIST").Reply("150 Here it comes").ConnectData();
  return server.SendData(listing).CloseData().Reply("226 Done");
}
