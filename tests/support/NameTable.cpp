/*
 * Answers lookups from a mutex-guarded table before falling back to the system's service, and lets
 * a test hold lookups: a condition variable blocks every thread but the last caller of Hold until
 * holding ends.
 */
#include "tests/support/NameTable.h"

#include <arpa/inet.h>

#include <utility>

namespace testsupport {

void NameTable::SetHosts(std::map<std::string, std::vector<std::string>> hosts) {
  std::lock_guard lock(mutex_);
  hosts_ = std::move(hosts);
}

void NameTable::Hold(bool hold) {
  {
    std::lock_guard lock(mutex_);
    held_ = hold;
    // The holder is recorded on release too; the holder's own thread is never blocked.
    holder_ = std::this_thread::get_id();
  }
  released_.notify_all();
}

void NameTable::Clear() {
  SetHosts({});
  Hold(false);
}

void NameTable::WaitWhileHeld() {
  std::unique_lock lock(mutex_);
  // The predicate is checked again on each wake-up, so a release by another thread lets waiters go
  // only when held_ is false.
  released_.wait(lock, [this] { return !held_ || holder_ == std::this_thread::get_id(); });
}

int NameTable::HostByName(const std::string& name, platform::HostEnt& out) {
  WaitWhileHeld();
  {
    std::lock_guard lock(mutex_);
    if (auto it = hosts_.find(name); it != hosts_.end()) {
      out.h_name = name;
      for (const auto& a : it->second) out.h_addr_list.push_back(::inet_addr(a.c_str()));
      return 0;
    }
  }
  // The lock is already released here, so a slow system lookup does not block SetHosts or Hold.
  return system_->HostByName(name, out);
}

int NameTable::HostByAddr(std::uint32_t addr, platform::HostEnt& out) {
  WaitWhileHeld();
  {
    std::lock_guard lock(mutex_);
    // The map is scanned in name order, so when "a.test" and "b.test" share an address, "a.test"
    // answers.
    for (const auto& [name, addrs] : hosts_)
      for (const auto& a : addrs)
        if (::inet_addr(a.c_str()) == addr) {
          out.h_name = name;
          out.h_addr_list = {addr};
          return 0;
        }
  }
  return system_->HostByAddr(addr, out);
}

}  // namespace testsupport
