// Passive mode's data connection: the server opens a port and names it, and we
// connect to it. Only the control connection's peer is ever connected to,
// whatever address the server names: one behind NAT names a private address,
// and a hostile one could name a third party's host.

#include <arpa/inet.h>

#include "ftp/ReplyParsing.h"
#include "ftp/TCustomFtpCli.h"

namespace {

const char kRefused[] = "Passive mode refused by the server";

std::string InvalidReply(const std::string& reply) { return "Invalid passive mode reply: " + reply; }

}  // namespace

void TCustomFtpCli::RequestPassive() {
  CurrentStep = TFtpStep::stepPort;
  StartCommand(TFtpRequest::PortAsync, "EPSV", {229});
  // Judged here, not by the list of accepted codes: a refusal of EPSV is no
  // failure while PASV may still be accepted.
  FNext = &TCustomFtpCli::ExtendedPassiveReply;
}

void TCustomFtpCli::ExtendedPassiveReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode == 229) {
    const auto port = ParseExtendedPassiveReply(FLastResponse);
    if (!port) {
      FailRequest(kClientFailure, InvalidReply(FLastResponse));
      return;
    }
    ConnectPassive(*port);
    return;
  }
  // A server that does not know EPSV (RFC 2428) may still know PASV.
  if (FStatusCode >= 500) {
    FNext = &TCustomFtpCli::PassiveReply;
    SendCommand("PASV");
    return;
  }
  RefusePassive();
}

void TCustomFtpCli::PassiveReply() {
  if (!ParseReplyCode()) return;
  if (FStatusCode != 227) {
    RefusePassive();
    return;
  }
  const auto address = ParsePassiveReply(FLastResponse);
  if (!address) {
    FailRequest(kClientFailure, InvalidReply(FLastResponse));
    return;
  }
  const in_addr peer{ControlSocket->RemoteIPv4()};
  const std::string server = inet_ntoa(peer);
  if (address->Host != server)
    DisplayText("! Passive address " + address->Host + " ignored: connecting to the server at " + server);
  ConnectPassive(address->Port);
}

void TCustomFtpCli::RefusePassive() {
  // LastResponse and StatusCode keep the server's reply.
  FailRequest(static_cast<std::uint16_t>(FStatusCode), kRefused);
}

void TCustomFtpCli::ConnectPassive(std::uint16_t Port) {
  FNext = &TCustomFtpCli::ReplyWhileConnecting;
  const in_addr peer{ControlSocket->RemoteIPv4()};
  DataSocket->SetProto("tcp");
  DataSocket->SetAddr(inet_ntoa(peer));
  DataSocket->SetPort(std::to_string(Port));
  // The data socket serves every request, so its close is set afresh here:
  // a plain close, since a retrieval leaves nothing unsent and a store sets
  // its own lingering when it starts.
  DataSocket->SetLingerOnOff(TSocketLingerOnOff::wsLingerOff);
  DataSocket->OnSessionConnected = [this](QObject*, std::uint16_t e) { PassiveConnected(e); };
  try {
    DataSocket->Connect();
  } catch (const ESocketException&) {
    // No descriptor left, say: the request fails with the socket's error.
    const int error = DataSocket->LastError();
    PassiveConnected(static_cast<std::uint16_t>(error != 0 ? error : platform::WSAEINVAL));
  }
}

void TCustomFtpCli::PassiveConnected(std::uint16_t Error) {
  if (Error != 0) {
    FailRequest(Error, "Cannot open the data connection: " + SocketErrorText(Error));
    return;
  }
  // The connection waits for the transfer command, as one a server makes at PORT does.
  DataConnectionPending = true;
  ErrorCode = 0;
  FinishRequest(0);
}

void TCustomFtpCli::ReplyWhileConnecting() {
  // Nothing was asked: the line is logged and otherwise ignored.
  ParseReplyCode();
}
