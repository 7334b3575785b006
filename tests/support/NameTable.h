#pragma once
// A name service for tests: names in its table resolve to the addresses given,
// in order, without asking the machine; other names and addresses go to the
// system's service. While held, lookups on other threads wait before they
// answer, so that a test can see a background lookup that is still pending.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Resolvers.h"

namespace testsupport {

class NameTable : public platform::NameService {
 public:
  // Name to dotted addresses; an empty table answers nothing itself.
  void SetHosts(std::map<std::string, std::vector<std::string>> hosts);
  // Holding applies to lookups on other threads than the caller's: a blocking
  // lookup on the caller's own thread could never be released.
  void Hold(bool hold);
  // Empties the table and lets held lookups go on.
  void Clear();

  int HostByName(const std::string& name, platform::HostEnt& out) override;
  int HostByAddr(std::uint32_t addr, platform::HostEnt& out) override;

 private:
  void WaitWhileHeld();

  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, std::vector<std::string>> hosts_;
  bool held_ = false;
  std::thread::id holder_;
  const std::shared_ptr<platform::NameService> system_ = platform::SystemNameService();
};

}  // namespace testsupport
