#pragma once
// Loopback peers and event recording for the socket tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/WSocket.h"
#include "tests/support/EventWait.h"

namespace nettest {

using peers::Settle;
using peers::WaitUntil;

// The message of the ESocketException that the call raises; empty when none.
std::string ErrorOf(const std::function<void()>& call);

// A socket whose window and address record tests can see.
class TestSocket : public TWSocket {
 public:
  using TWSocket::TWSocket;
  platform::HWND Window() const { return FWindow.Handle(); }
  std::uint16_t RecordPort() const { return ntohs(FSin.sin_port); }
};

// A data handler that appends every read to the string.
TDataAvailable Collect(TWSocket& socket, std::string& into);

// A data handler that records each read of at most size bytes.
TDataAvailable RecordReads(TWSocket& socket, std::vector<std::string>& reads, int size = 8192);

// A data handler that sends back every read.
void Echo(TWSocket& peer);

// Records a socket's events as short lines, in order: "Closed>Opened",
// "connected 10061", "closed 0", "sent 0", "available 0", "dns 0", "error".
struct EventLog {
  std::vector<std::string> lines;
  void Attach(TCustomWSocket& socket);
  int Count(const std::string& line) const;
};

// An EventLog that also records the proxy's events ("socks-connected 0",
// "socks-error 20015 socks authentication failed", "auth Starting") and each
// call of OnDataAvailable ("data 0"), whose reads go to data.
struct SocksEventLog : EventLog {
  std::string data;
  void Attach(TWSocket& socket);
};

// Sets the client up to reach addr:port through the proxy at 127.0.0.1:proxyPort.
void AimThroughProxy(TWSocket& client, const std::string& proxyPort, const std::string& addr, const std::string& port);

// A stream socket listening on 127.0.0.1 that adopts every connection it
// accepts into a new socket of its own.
struct LoopbackServer {
  LoopbackServer();
  std::string Port();
  TWSocket listener;
  std::vector<std::unique_ptr<TWSocket>> peers;
  std::function<void(TWSocket&)> onAccepted;  // set up an adopted peer
};

// Connects the client to the server and waits until both ends are established.
void ConnectPair(TWSocket& client, LoopbackServer& server);

// Connects the client to the server, which accepts the connection without
// adopting it; returns the accepted platform handle.
platform::SOCKET ConnectRaw(TWSocket& client, LoopbackServer& server);

// Makes the system hold little: a small send buffer for the sender and, when
// given, a small receive buffer for its peer.
void ShrinkBuffers(TWSocket& sender, TWSocket* receiver = nullptr);

// Closes an accepted platform handle so that its peer sees a reset.
void ResetConnection(platform::SOCKET accepted);

// Open file descriptors of this process.
int OpenDescriptors();

}  // namespace nettest
