#pragma once
// The far end of a connection for fuzz targets that drive a socket: a
// listener on 127.0.0.1 that accepts the client's connection, through which a
// target sends the fuzzer's bytes piece by piece.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fuzzpeer {

// The listener's port. It starts with the process, as does the Qt
// application the sockets need.
std::string Port();

// Lets the program's events run until the condition holds; false after 5 s.
bool WaitFor(const std::function<bool()>& condition);

class Connection {
 public:
  // Accepts the client's connection, letting events run until it comes.
  Connection();
  // Ends the connection with a reset, so nothing of it lingers in the kernel.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends the piece, letting events run while the system's buffer is full;
  // true when the system took all of it.
  bool Send(std::string_view piece);
  // Nothing sent is still waiting to leave.
  bool AllSent() const;

 private:
  int fd_ = -1;
};

}  // namespace fuzzpeer
