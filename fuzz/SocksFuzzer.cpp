// The SOCKS 5 negotiation against a proxy that sends any bytes, in any pieces:
// a loopback listener plays the proxy and writes each piece once the client
// has read the one before. The outcome is checked against a reading of the
// whole byte stream:
// - success only after a valid method, authentication and connect reply, and
//   then the application reads exactly the bytes behind them;
// - a failure reports the code and text of the first bad octet (or "too much
//   data" when a piece carried more than a two-octet reply), closes, and hands
//   the application nothing;
// - a client still negotiating has seen a valid start of the replies only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "fuzz/LoopbackPeer.h"
#include "fuzz/Pieces.h"
#include "net/WSocket.h"

using fuzzpeer::WaitFor;

namespace {

// What the reply bytes say, read as one stream.
struct Expected {
  enum class Kind { Incomplete, Failure, Success } kind = Kind::Incomplete;
  int code = 0;
  std::string message;
  std::size_t length = 0;  // of the replies, on success
  int method = -1;         // the method the proxy chose, once known
};

Expected Failure(int code, const std::string& message) { return {Expected::Kind::Failure, code, message, 0, -1}; }

Expected Read(const std::string& s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  Expected e;
  if (s.size() < 2) return e;
  if (at(0) != 5) return Failure(20002, "socks version error");
  if (at(1) != 0 && at(1) != 2) return Failure(20003, "authentification method not acceptable");
  e.method = at(1);
  std::size_t p = 2;
  if (e.method == 2) {
    if (s.size() < p + 1) return e;
    if (at(p) != 1 && at(p) != 5) return Failure(20002, "socks version error");
    if (s.size() < p + 2) return e;
    if (at(p + 1) != 0) return Failure(20015, "socks authentication failed");
    p += 2;
  }
  if (s.size() < p + 1) return e;
  if (at(p) != 5) return Failure(20002, "socks version error");
  if (s.size() < p + 2) return e;
  static const char* texts[] = {"general SOCKS server failure", "connection not allowed by ruleset",
                                "network unreachable",          "host unreachable",
                                "connection refused",           "time to live expired",
                                "command not supported",        "address type not supported"};
  if (const int code = at(p + 1); code != 0)
    return code <= 8 ? Failure(20003 + code, texts[code - 1])
                     : Failure(20012, "unassigned error #" + std::to_string(code));
  if (s.size() < p + 5) return e;
  const int type = at(p + 3);
  const std::size_t length = type == 1 ? 10 : type == 3 ? at(p + 4) + 7 : 5;
  if (s.size() < p + length) return e;
  if (type != 1 && type != 3) return Failure(20011, "address type not supported");
  e.kind = Expected::Kind::Success;
  e.length = p + length;
  return e;
}

// What the client reported.
struct Outcome {
  std::vector<int> connected;  // codes of OnSessionConnected
  std::vector<std::pair<int, std::string>> errors;
  std::vector<TSocksAuthState> authStates;
  bool dataBeforeConnected = false;
  std::string data;  // what the application read
};

void Attach(TWSocket& client, Outcome& out) {
  client.OnSessionConnected = [&out](QObject*, std::uint16_t error) { out.connected.push_back(error); };
  client.OnSocksError = [&out](QObject*, int error, const std::string& msg) { out.errors.emplace_back(error, msg); };
  client.OnSocksAuthState = [&out](QObject*, TSocksAuthState state) { out.authStates.push_back(state); };
  client.OnDataAvailable = [&client, &out](QObject*, std::uint16_t) {
    if (out.connected.empty()) out.dataBeforeConnected = true;
    char buffer[8192];
    const int n = client.Receive(buffer, sizeof buffer);
    if (n > 0) out.data.append(buffer, static_cast<std::size_t>(n));
  };
}

// Whether the client has taken in every byte the proxy sent: nothing left in
// flight, in its socket, or behind the proxy's reply.
bool AllTaken(TWSocket& client, const fuzzpeer::Connection& proxy) {
  if (client.State() != TSocketState::wsConnected) return client.State() == TSocketState::wsClosed;
  return proxy.AllSent() && client.RcvdCount() == 0;
}

void Check(const std::string& stream, const Outcome& out, bool offered, TSocketState state) {
  const Expected e = Read(stream);
  if (!out.errors.empty()) {
    FUZZ_CHECK(out.errors.size() == 1, "more than one failure reported");
    const auto& [code, message] = out.errors[0];
    const bool tooMuch = code == 20001 && message == "too much data availaible";
    FUZZ_CHECK(tooMuch || (e.kind == Expected::Kind::Failure && code == e.code && message == e.message),
               "a failure other than the replies' first fault");
    FUZZ_CHECK(out.connected == std::vector<int>{code}, "a failure not reported to OnSessionConnected once");
    FUZZ_CHECK(state == TSocketState::wsClosed, "a failed negotiation left the socket open");
    FUZZ_CHECK(out.data.empty() && !out.dataBeforeConnected, "a failed negotiation handed out bytes");
    return;
  }
  if (!out.connected.empty()) {
    FUZZ_CHECK(e.kind == Expected::Kind::Success, "success without a valid set of replies");
    FUZZ_CHECK(out.connected == std::vector<int>{0}, "success not reported once");
    FUZZ_CHECK(!out.dataBeforeConnected, "data before the connection was reported");
    FUZZ_CHECK(out.data == stream.substr(e.length), "the application read other bytes than those behind the replies");
    FUZZ_CHECK(state == TSocketState::wsConnected, "a successful negotiation closed the socket");
    using S = TSocksAuthState;
    std::vector<S> states;
    if (e.method == 2)
      states = {S::socksAuthStarting, S::socksAuthSucceeded};
    else if (offered)
      states = {S::socksAuthNotNeeded};
    FUZZ_CHECK(out.authStates == states, "authentication states out of step with the proxy's choice");
    return;
  }
  FUZZ_CHECK(e.kind == Expected::Kind::Incomplete, "a negotiation still waiting after its replies were complete");
  FUZZ_CHECK(state == TSocketState::wsConnected && out.data.empty(), "a waiting negotiation closed or handed out bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool offered = in.ConsumeBool();
  const std::vector<std::string> pieces = fuzzinput::Pieces(in);

  Outcome out;
  TWSocket client;
  Attach(client, out);
  client.SetSocksServer("127.0.0.1");
  client.SetSocksPort(fuzzpeer::Port());
  client.SetAddr("dest.example");
  client.SetPort("2121");
  client.SetProto("tcp");
  if (offered) {
    client.SetSocksAuthentication(TSocksAuthentication::socksAuthenticateUsercode);
    client.SetSocksUsercode("kavo");
    client.SetSocksPassword("pw");
  }
  client.Connect();
  fuzzpeer::Connection proxy;
  FUZZ_CHECK(WaitFor([&] { return client.State() == TSocketState::wsConnected; }), "the client did not connect");

  std::string stream;
  for (const std::string& piece : pieces) {
    if (client.State() == TSocketState::wsClosed) break;
    FUZZ_CHECK(proxy.Send(piece), "the proxy could not send");
    stream += piece;
    FUZZ_CHECK(WaitFor([&] { return AllTaken(client, proxy); }), "the client stopped reading what the proxy sent");
  }
  Check(stream, out, offered, client.State());
  return 0;
}
