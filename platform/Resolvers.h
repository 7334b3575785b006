#pragma once
// Host, service and protocol lookups: blocking, and in the background with the
// completion posted to a window. Names and addresses are asked of the installed
// name service: the system's in the program, one with a table of its own in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// Host, service and protocol records.
struct HostEnt {
  std::string h_name;
  std::vector<std::string> h_aliases;
  std::vector<std::uint32_t> h_addr_list;  // IPv4 addresses in network byte order
};
struct ServEnt {
  std::string s_name;
  std::uint16_t s_port = 0;  // network byte order
  std::string s_proto;
};
struct ProtoEnt {
  std::string p_name;
  int p_proto = 0;
};

// Blocking resolvers. The results stay valid until the thread's next call of
// the same function; nullptr on failure with the WinSock error set.
const HostEnt* gethostbyname(const char* name);
const ServEnt* getservbyname(const char* name, const char* proto);
const ProtoEnt* getprotobyname(const char* name);

// Background lookups, each on a thread of its own. The result is written into
// *result and (task, buffer length | error << 16) is posted to the window; a
// cancelled task posts nothing and never touches *result again.
// A lookup task is a HANDLE; 0 means none. Never reused.
HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT msg, const char* name, HostEnt* result);
HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char* addr, int len, int type, HostEnt* result);
int WSACancelAsyncRequest(HANDLE task);

// Where host names and addresses are looked up. Its calls run on the lookup
// threads as well as on the caller's, so it must be safe on any thread.
class NameService {
 public:
  virtual ~NameService() = default;
  // Fills the record; returns the WinSock error (0 on success).
  virtual int HostByName(const std::string& name, HostEnt& out) = 0;
  // addr is an IPv4 address in network byte order.
  virtual int HostByAddr(std::uint32_t addr, HostEnt& out) = 0;
};

// The system's name service (getaddrinfo, getnameinfo).
std::shared_ptr<NameService> SystemNameService();

// Installs a name service (nullptr: the system's, the default) and returns the
// previous one. A lookup already running keeps the service it started with.
// Call it on the thread that starts the lookups.
std::shared_ptr<NameService> SetNameService(std::shared_ptr<NameService> service);

}  // namespace platform
