#include "tests/peers/BlockingClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace peers_test {

namespace {

// pure-ftpd answers a wrong password after 4 to 6 s.
constexpr int kTimeoutSeconds = 10;

// Both time-outs apply to every later call on this descriptor, including connect and accept.
int NewSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{kTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return fd;
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

BlockingSocket::~BlockingSocket() { Close(); }

// Closes its own descriptor first, then takes the other's and sets it to -1, so only one
// destructor closes it; buffered unread bytes move along.
BlockingSocket& BlockingSocket::operator=(BlockingSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void BlockingSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Any earlier descriptor is closed, so a socket can be reconnected.
int BlockingSocket::Connect(std::uint16_t port) {
  Close();
  fd_ = NewSocket();
  const sockaddr_in addr = Loopback(port);
  return connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
}

// Port 0 lets the system pick; getsockname reads the chosen port back. On failure it returns 0
// after reporting.
std::uint16_t BlockingSocket::Listen() {
  Close();
  fd_ = NewSocket();
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 4) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "listen: " << std::strerror(errno);
    return 0;
  }
  return ntohs(addr.sin_port);
}

// On failure the returned socket holds -1, so IsOpen is false.
BlockingSocket BlockingSocket::Accept(std::string* peerAddress) {
  // SO_RCVTIMEO bounds accept as well.
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  const int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "accept: " << std::strerror(errno);
    return BlockingSocket();
  }
  const timeval timeout{kTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (peerAddress) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    *peerAddress = text;
  }
  return BlockingSocket(fd);
}

// Loops over partial sends; MSG_NOSIGNAL turns a peer's close into an error return instead of
// SIGPIPE.
bool BlockingSocket::SendAll(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ADD_FAILURE() << "send: " << std::strerror(errno);
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

long BlockingSocket::ReadSome(std::string& into) {
  char buffer[4096];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
  return static_cast<long>(n);
}

// Bytes after the CR LF stay in pending_: "230-Welcome\r\n230 Logged in\r\n" read at once yields
// "230-Welcome" now and "230 Logged in" on the next call without another recv.
std::string BlockingSocket::ReadLine() {
  std::size_t end;
  while ((end = pending_.find("\r\n")) == std::string::npos) {
    const long n = ReadSome(pending_);
    if (n <= 0) {
      ADD_FAILURE() << "no complete line (" << (n == 0 ? "end of stream" : std::strerror(errno))
                    << "); got \"" << pending_ << "\"";
      return {};
    }
  }
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 2);
  return line;
}

// "230-Welcome" has '-' at index 3 and is skipped; "230 Logged in" ends the loop, as does an empty
// line after a read failure.
std::string BlockingSocket::ReadReply() {
  std::string line;
  do {
    line = ReadLine();
  } while (line.size() > 3 && line[3] == '-');
  return line;
}

// Starts from any bytes already buffered, then reads until end of stream (0) or error.
std::string BlockingSocket::ReadUntilClosed() {
  std::string all = std::move(pending_);
  pending_.clear();
  long n;
  while ((n = ReadSome(all)) > 0) {
  }
  if (n < 0) ADD_FAILURE() << "read until closed: " << std::strerror(errno);
  return all;
}

std::string PortCommand(std::uint16_t port) {
  // High byte, then low byte: port 50000 gives "…,195,80" since 195 × 256 + 80 = 50000.
  return "PORT 127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

}  // namespace peers_test
