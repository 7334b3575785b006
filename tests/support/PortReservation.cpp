#include "tests/support/PortReservation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <random>

namespace peers {

namespace {

constexpr int kFirstPort = 10000;
constexpr int kLastPort = 32767;

// The lock is a Unix socket name in the abstract namespace: binding it fails
// while another process holds it, and the kernel frees it when its holder
// exits, so no lock file is left behind by a test that crashed.
int LockPort(int port) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = "kavo-test-port-" + std::to_string(port);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether nothing is bound to the port on 127.0.0.1 right now.
bool PortIsFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return free;
}

}  // namespace

PortReservation::~PortReservation() { Release(); }

void PortReservation::Release() {
  for (int fd : lockFds_) close(fd);
  lockFds_.clear();
  port_ = 0;
}

bool PortReservation::Reserve(std::string& error, int count) {
  Release();
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(kFirstPort, kLastPort - count + 1);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int first = pick(random);
    bool reserved = true;
    for (int port = first; reserved && port < first + count; ++port) {
      const int lock = LockPort(port);
      if (lock >= 0) lockFds_.push_back(lock);
      reserved = lock >= 0 && PortIsFree(port);
    }
    if (reserved) {
      port_ = static_cast<std::uint16_t>(first);
      return true;
    }
    Release();
  }
  error = "no " + std::to_string(count) + " free neighbouring ports between " + std::to_string(kFirstPort) +
          " and " + std::to_string(kLastPort) + " on 127.0.0.1 after 200 tries";
  return false;
}

}  // namespace peers
