/*
 * Helpers for socket tests. They turn a thrown ESocketException into its message, give
 * data-available handlers that collect, record or echo received bytes, and log socket events as
 * text lines. A loopback listener adopts each accepted connection, and helper functions connect a
 * client to it, shrink buffers, force a reset and count open descriptors. The handlers capture
 * sockets and strings by reference, so those must outlive the callbacks that hold them.
 */
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>


namespace nettest {

// Empty when the call returns normally; only ESocketException is caught, and any other exception
// passes through.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ESocketException& e) {
    return e.what();
  }
  return {};
}

// Each event takes one read of at most 8192 bytes; a result of zero or less adds nothing.
TDataAvailable Collect(TWSocket& socket, std::string& into) {
  return [&socket, &into](QObject*, std::uint16_t) {
    char buf[8192];
    const int n = socket.Receive(buf, sizeof buf);
    if (n > 0) into.append(buf, static_cast<std::size_t>(n));
  };
}

// Each read is kept as its own entry, capped at size bytes, so a test can see how the data was
// split.
TDataAvailable RecordReads(TWSocket& socket, std::vector<std::string>& reads, int size) {
  return [&socket, &reads, size](QObject*, std::uint16_t) {
    std::string buf(static_cast<std::size_t>(size), '\0');
    const int n = socket.Receive(buf.data(), size);
    if (n > 0) reads.push_back(buf.substr(0, static_cast<std::size_t>(n)));
  };
}

// Sends back whatever one read of up to 8192 bytes returned.
void Echo(TWSocket& peer) {
  peer.OnDataAvailable = [&peer](QObject*, std::uint16_t) {
    char buf[8192];
    const int n = peer.Receive(buf, sizeof buf);
    if (n > 0) peer.Send(buf, n);
  };
}

namespace {
const char* StateName(TSocketState s) {
  // The state's value indexes this array, so the names must stay in the order of TSocketState's
  // values.
  static const char* names[] = {"Invalid", "Opened", "Bound", "Connecting", "Connected", "Accepting", "Listening",
                                "Closed"};
  return names[static_cast<int>(s)];
}
}  // namespace

// Each event becomes a line of its name and error code, such as "closed 0", and each state change
// becomes "Connecting>Connected". Any handlers already set on these events are replaced.
void EventLog::Attach(TCustomWSocket& socket) {
  auto add = [this](const std::string& what) {
    return [this, what](QObject*, std::uint16_t error) { lines.push_back(what + " " + std::to_string(error)); };
  };
  socket.OnChangeState = [this](QObject*, TSocketState from, TSocketState to) {
    lines.push_back(std::string(StateName(from)) + ">" + StateName(to));
  };
  socket.OnSessionConnected = add("connected");
  socket.OnSessionClosed = add("closed");
  socket.OnDataSent = add("sent");
  socket.OnSessionAvailable = add("available");
  socket.OnDnsLookupDone = add("dns");
  socket.OnError = [this](QObject*) { lines.push_back("error"); };
}

int EventLog::Count(const std::string& line) const {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

// Also takes over OnDataAvailable: each event logs "data <error>" and appends one read to data.
// authStates is indexed by the TSocksAuthState value, so its order must match.
void SocksEventLog::Attach(TWSocket& socket) {
  EventLog::Attach(socket);
  static const char* authStates[] = {"Starting", "Succeeded", "Failed", "NotNeeded"};
  socket.OnSocksConnected = [this](QObject*, std::uint16_t error) {
    lines.push_back("socks-connected " + std::to_string(error));
  };
  socket.OnSocksError = [this](QObject*, int error, const std::string& message) {
    lines.push_back("socks-error " + std::to_string(error) + " " + message);
  };
  socket.OnSocksAuthState = [this](QObject*, TSocksAuthState state) {
    lines.push_back(std::string("auth ") + authStates[static_cast<int>(state)]);
  };
  socket.OnDataAvailable = [this, &socket](QObject*, std::uint16_t error) {
    lines.push_back("data " + std::to_string(error));
    char buf[8192];
    const int n = socket.Receive(buf, sizeof buf);
    if (n > 0) data.append(buf, static_cast<std::size_t>(n));
  };
}

void AimThroughProxy(TWSocket& client, const std::string& proxyPort, const std::string& addr, const std::string& port) {
  client.SetSocksServer("127.0.0.1");
  client.SetSocksPort(proxyPort);
  client.SetAddr(addr);
  client.SetPort(port);
}

// Port "0" lets the system choose a free port, which Port() reads back. onAccepted runs before
// Dup, so a test can set the peer's handlers before the peer takes over the accepted connection.
LoopbackServer::LoopbackServer() {
  listener.SetAddr("127.0.0.1");
  listener.SetPort("0");
  listener.OnSessionAvailable = [this](QObject*, std::uint16_t) {
    auto peer = std::make_unique<TWSocket>();
    if (onAccepted) onAccepted(*peer);
    peer->Dup(listener.Accept());
    peers.push_back(std::move(peer));
  };
  listener.Listen();
}

std::string LoopbackServer::Port() { return listener.GetLocalPort(); }

// Compares with the peer count taken before connecting, so peers accepted earlier do not satisfy
// the wait.
void ConnectPair(TWSocket& client, LoopbackServer& server) {
  const auto before = server.peers.size();
  client.SetAddr("127.0.0.1");
  client.SetPort(server.Port());
  client.Connect();
  ASSERT_TRUE(WaitUntil([&] {
    return client.State() == TSocketState::wsConnected && server.peers.size() > before;
  }));
}

// Swaps in a handler that keeps the raw accepted handle instead of adopting it into a TWSocket,
// and the caller owns that handle. The original handler must be restored before returning, since
// the temporary one captures the local accepted by reference.
platform::SOCKET ConnectRaw(TWSocket& client, LoopbackServer& server) {
  platform::SOCKET accepted = platform::INVALID_SOCKET;
  auto adopt = std::move(server.listener.OnSessionAvailable);
  server.listener.OnSessionAvailable = [&](QObject*, std::uint16_t) { accepted = server.listener.Accept(); };
  client.SetAddr("127.0.0.1");
  client.SetPort(server.Port());
  client.Connect();
  EXPECT_TRUE(WaitUntil([&] {
    return client.State() == TSocketState::wsConnected && accepted != platform::INVALID_SOCKET;
  }));
  server.listener.OnSessionAvailable = std::move(adopt);
  return accepted;
}

// 4096 bytes for the sender's send buffer and, when receiver is not null, the receiver's receive
// buffer; setsockopt's results are not checked.
void ShrinkBuffers(TWSocket& sender, TWSocket* receiver) {
  const int small = 4096;
  platform::setsockopt(sender.SocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  if (receiver) platform::setsockopt(receiver->SocketHandle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

void ResetConnection(platform::SOCKET accepted) {
  // Linger on with a zero timeout makes the close send a reset instead of an orderly shutdown.
  const linger hard{1, 0};
  ASSERT_EQ(platform::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  ASSERT_EQ(platform::closesocket(accepted), 0);
}

// Counts the entries of /proc/self/fd, which exists only on Linux.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace nettest
