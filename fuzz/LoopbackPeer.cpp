#include "fuzz/LoopbackPeer.h"

#include <QCoreApplication>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <cstdlib>
#include <utility>

#include "fuzz/FuzzCheck.h"
#include "platform/Messages.h"

namespace fuzzpeer {
namespace {

int listener = -1;
std::string listenerPort;

}  // namespace

void Start(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  FUZZ_CHECK(listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener, 16) == 0 &&
                 getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0,
             "no loopback listener");
  listenerPort = std::to_string(ntohs(address.sin_port));
}

std::string Port() { return listenerPort; }

std::vector<std::string> Pieces(FuzzedDataProvider& in) {
  std::vector<std::string> pieces;
  while (in.remaining_bytes() > 0 && pieces.size() < 16) {
    std::string piece = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 300));
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

bool WaitFor(const std::function<bool()>& condition) {
  for (const std::uint32_t start = platform::GetTickCount(); !condition();) {
    if (platform::GetTickCount() - start > 5000) return false;
    platform::WaitForEvents(5);
  }
  return true;
}

Connection::Connection() : fd_(accept(listener, nullptr, nullptr)) {
  FUZZ_CHECK(fd_ >= 0, "the loopback listener could not accept");
  // Each piece leaves at once, not when the client's delayed acknowledgement comes.
  const int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Connection::~Connection() {
  const linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd_);
}

bool Connection::Send(const std::string& piece) {
  return send(fd_, piece.data(), piece.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(piece.size());
}

bool Connection::AllSent() const {
  int unsent = 0;
  return ioctl(fd_, SIOCOUTQNSD, &unsent) == 0 && unsent == 0;
}

}  // namespace fuzzpeer
