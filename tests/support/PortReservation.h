#pragma once
// TCP ports below 32768 (under the ephemeral range, so no outgoing connection
// takes one meanwhile), one or a run of neighbours, that are free on 127.0.0.1
// and reserved for this object: test processes running in parallel never get
// the same port while it lives.

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

class PortReservation {
 public:
  PortReservation() = default;
  ~PortReservation();
  PortReservation(const PortReservation&) = delete;
  PortReservation& operator=(const PortReservation&) = delete;

  // Gives up the current ports, if any, and reserves count neighbouring ones.
  // False, with error set, when none could be found.
  bool Reserve(std::string& error, int count = 1);
  // The first of them.
  std::uint16_t Port() const { return port_; }

 private:
  void Release();

  std::uint16_t port_ = 0;
  std::vector<int> lockFds_;
};

}  // namespace peers
