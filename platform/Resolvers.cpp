// Host, service and protocol lookups, blocking and in the background.

#include "platform/Resolvers.h"

#include <netdb.h>

#include <QString>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Installed.h"
#include "platform/Messages.h"
#include "platform/Sockets.h"

namespace platform {
namespace {

// Asks the system resolver, for IPv4 addresses only.
class SystemNames : public NameService {
 public:
  int HostByName(const std::string& name, HostEnt& out) override {
    // Names under the reserved "invalid" domain never exist; no need to ask.
    const std::string suffix = ".invalid";
    // The match ignores case, so "host.INVALID" fails at once. Because the name must be longer
    // than the suffix, ".invalid" alone is still asked.
    if (name == "invalid" ||
        (name.size() > suffix.size() &&
         QString::fromStdString(name).endsWith(QString::fromStdString(suffix), Qt::CaseInsensitive)))
      return WSAHOST_NOT_FOUND;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // AI_CANONNAME puts the canonical name on the first entry; without it, the asked name is used.
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) return AddrInfoErrorToWinSock(rc);
    out.h_name = list->ai_canonname ? list->ai_canonname : name;
    // getaddrinfo may list one address more than once; duplicates are dropped and the first order
    // is kept.
    for (addrinfo* a = list; a; a = a->ai_next) {
      const auto addr = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      bool seen = false;
      for (auto known : out.h_addr_list) seen = seen || known == addr;
      if (!seen) out.h_addr_list.push_back(addr);
    }
    ::freeaddrinfo(list);
    return out.h_addr_list.empty() ? WSANO_DATA : 0;
  }

  int HostByAddr(std::uint32_t addr, HostEnt& out) override {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    char host[NI_MAXHOST];
    const int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                                 NI_NAMEREQD);
    if (rc != 0) return AddrInfoErrorToWinSock(rc);
    out.h_name = host;
    out.h_addr_list = {addr};
    return 0;
  }
};

using InstalledNames = Installed<NameService, SystemNames>;

// Where a lookup's completion is posted, and the caller's record it fills.
struct Task {
  HWND hwnd;
  UINT msg;
  HostEnt* result;
};

std::mutex& TaskLock() {
  // The lock and the map below are never destroyed, so lookup threads still running at exit can
  // still use them.
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<HANDLE, Task>& Tasks() {
  static auto* tasks = new std::map<HANDLE, Task>;
  return *tasks;
}
// Counting starts at 1 so that 0 keeps meaning "no task", and the atomic increment gives unique
// ids across threads.
std::atomic<HANDLE> nextTask{1};

// Runs lookup(service, record) on a thread of its own; the thread posts to the
// window and touches nothing else of the caller's.
template <typename Lookup>
HANDLE StartTask(HWND hwnd, UINT msg, HostEnt* result, Lookup lookup) {
  if (!IsWindow(hwnd) || !result) {
    WSASetLastError(WSAEINVAL);
    return 0;
  }
  const HANDLE id = nextTask++;
  {
    std::lock_guard lock(TaskLock());
    Tasks().emplace(id, Task{hwnd, msg, result});
  }
  // The service is captured when the lookup starts, so a later SetNameService does not affect it.
  // The lookup itself runs without holding the lock.
  std::thread([id, lookup, service = InstalledNames::Current()] {
    HostEnt found;
    const int err = lookup(*service, found);
    // The result is written and posted under the lock. A cancel therefore comes either before, and
    // nothing is written, or after, and finds the task gone.
    std::lock_guard lock(TaskLock());
    auto it = Tasks().find(id);
    if (it == Tasks().end()) return;  // cancelled
    *it->second.result = std::move(found);
    // wParam carries the task id. lParam carries the error in its high 16 bits, and its low word
    // stays 0.
    PostMessageA(it->second.hwnd, it->second.msg, id, static_cast<LPARAM>(err & 0xFFFF) << 16);
    Tasks().erase(it);
  }).detach();
  return id;
}

}  // namespace

std::shared_ptr<NameService> SystemNameService() { return std::make_shared<SystemNames>(); }

std::shared_ptr<NameService> SetNameService(std::shared_ptr<NameService> service) {
  return InstalledNames::Set(std::move(service));
}

const HostEnt* gethostbyname(const char* name) {
  thread_local HostEnt result;
  // The record is reset so that a failed lookup leaves nothing of the previous result.
  result = HostEnt{};
  const int err = InstalledNames::Current()->HostByName(name ? name : "", result);
  if (err != 0) {
    WSASetLastError(err);
    return nullptr;
  }
  return &result;
}

const ServEnt* getservbyname(const char* name, const char* proto) {
  thread_local ServEnt result;
  const std::string n = name ? name : "";
  const std::string p = proto ? proto : "";
  servent entry;
  servent* found = nullptr;
  char buf[1024];
  ::getservbyname_r(n.c_str(), p.empty() ? nullptr : p.c_str(), &entry, buf, sizeof buf, &found);
  if (found) {
    // The port in the system record is already in network byte order.
    result = {found->s_name, static_cast<std::uint16_t>(found->s_port), found->s_proto};
    return &result;
  }
  // Machines without a services database still know the one service this program needs.
  if (n == "ftp" && (p.empty() || p == "tcp")) {
    // htons gives the network byte order that the database entries use.
    result = {"ftp", htons(21), "tcp"};
    return &result;
  }
  WSASetLastError(WSANO_DATA);
  return nullptr;
}

const ProtoEnt* getprotobyname(const char* name) {
  // The protocols database does not change while the program runs, and every
  // socket that listens asks it for "tcp": each name is looked up once.
  thread_local std::map<std::string, ProtoEnt> known;
  const std::string n = name ? name : "";
  if (auto it = known.find(n); it != known.end()) return &it->second;
  protoent entry;
  protoent* found = nullptr;
  char buf[1024];
  ::getprotobyname_r(n.c_str(), &entry, buf, sizeof buf, &found);
  if (found) return &known.emplace(n, ProtoEnt{found->p_name, found->p_proto}).first->second;
  // 6 and 17 are the assigned protocol numbers of TCP and UDP.
  if (n == "tcp" || n == "udp") return &known.emplace(n, ProtoEnt{n, n == "tcp" ? 6 : 17}).first->second;
  WSASetLastError(WSANO_DATA);
  return nullptr;
}

HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT msg, const char* name, HostEnt* result) {
  return StartTask(hwnd, msg, result, [n = std::string(name ? name : "")](NameService& service, HostEnt& out) {
    return service.HostByName(n, out);
  });
}

HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char* addr, int len, int type, HostEnt* result) {
  // Only a 4-byte IPv4 address is accepted.
  if (!addr || len != 4 || type != AF_INET) {
    WSASetLastError(WSAEINVAL);
    return 0;
  }
  std::uint32_t a;
  // memcpy reads the bytes even when addr is not aligned, and keeps them in network byte order.
  std::memcpy(&a, addr, 4);
  return StartTask(hwnd, msg, result, [a](NameService& service, HostEnt& out) { return service.HostByAddr(a, out); });
}

int WSACancelAsyncRequest(HANDLE task) {
  std::lock_guard lock(TaskLock());
  if (Tasks().erase(task) == 0) {
    // An id of 0, or one never handed out, is invalid. An id that was handed out but has already
    // completed or been cancelled gives WSAEALREADY.
    WSASetLastError(task == 0 || task >= nextTask ? WSAEINVAL : WSAEALREADY);
    return SOCKET_ERROR;
  }
  return 0;
}

}  // namespace platform
