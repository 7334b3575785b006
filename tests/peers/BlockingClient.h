#pragma once
// A plain blocking FTP client for the peers' own tests: POSIX sockets, every
// wait bounded by a receive time-out, errors reported as test failures.

#include <cstdint>
#include <string>

namespace peers_test {

class BlockingSocket {
 public:
  explicit BlockingSocket(int fd = -1) : fd_(fd) {}
  ~BlockingSocket();
  BlockingSocket(BlockingSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  BlockingSocket& operator=(BlockingSocket&& other) noexcept;

  // 0, or the errno of the failed connect.
  int Connect(std::uint16_t port);
  // Listens on 127.0.0.1, port of the system's choosing; returns that port.
  std::uint16_t Listen();
  BlockingSocket Accept(std::string* peerAddress = nullptr);

  bool SendAll(const std::string& bytes);
  // One line without its CR LF; empty with a test failure on end of stream or time-out.
  std::string ReadLine();
  // The final line of a reply, continuation lines ("123-...") skipped.
  std::string ReadReply();
  std::string ReadUntilClosed();
  // recv's result for one read: 0 at end of stream, -1 with errno on failure.
  long ReadSome(std::string& into);

  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_;
  std::string pending_;
};

// "PORT 127,0,0,1,p1,p2" for a port on 127.0.0.1.
std::string PortCommand(std::uint16_t port);

}  // namespace peers_test
