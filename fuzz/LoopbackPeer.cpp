#include "fuzz/LoopbackPeer.h"

#include <QCoreApplication>

#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <cerrno>
#include <cstdlib>

#include "fuzz/FuzzCheck.h"
#include "platform/Messages.h"

namespace {

int listener = -1;
std::string listenerPort;

}  // namespace

// libFuzzer's start-up hook, for every target that uses the peer.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
  return 0;
}

namespace fuzzpeer {

std::string Port() { return listenerPort; }

bool WaitFor(const std::function<bool()>& condition) {
  for (const std::uint32_t start = platform::GetTickCount(); !condition();) {
    if (platform::GetTickCount() - start > 5000) return false;
    platform::WaitForEvents(5);
  }
  return true;
}

Connection::Connection() {
  // The client may connect only once its events have run (after a name lookup, say).
  FUZZ_CHECK(WaitFor([] {
               pollfd pending{listener, POLLIN, 0};
               return poll(&pending, 1, 0) == 1;
             }),
             "the client did not connect");
  fd_ = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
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

bool Connection::Send(std::string_view piece) {
  // A piece larger than the system holds goes out as the client reads.
  return WaitFor([&] {
    const ssize_t n = send(fd_, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (n > 0) piece.remove_prefix(static_cast<std::size_t>(n));
    return piece.empty() || (n < 0 && errno != EAGAIN);
  }) && piece.empty();
}

bool Connection::AllSent() const {
  int unsent = 0;
  return ioctl(fd_, SIOCOUTQNSD, &unsent) == 0 && unsent == 0;
}

}  // namespace fuzzpeer
