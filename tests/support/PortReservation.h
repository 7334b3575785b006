#pragma once
// A TCP port below 32768 (under the ephemeral range, so no outgoing connection
// takes it meanwhile) that is free on 127.0.0.1 and reserved for this object:
// test processes running in parallel never get the same port while it lives.

#include <cstdint>
#include <string>

namespace peers {

class PortReservation {
 public:
  PortReservation() = default;
  ~PortReservation();
  PortReservation(const PortReservation&) = delete;
  PortReservation& operator=(const PortReservation&) = delete;

  // Gives up the current port, if any, and reserves another one. False, with
  // error set, when none could be found.
  bool Reserve(std::string& error);
  std::uint16_t Port() const { return port_; }

 private:
  void Release();

  std::uint16_t port_ = 0;
  int lockFd_ = -1;
};

}  // namespace peers
