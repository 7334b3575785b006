// The socket unit's functions that need no socket: starting and stopping the
// platform library, the resolvers and the error texts.

#include <cstdlib>
#include <iterator>

#include "net/WSocket.h"
#include "platform/Text.h"

using namespace platform;

namespace {

// A single flag, not a count: EnsureSocketLibrary starts the library once, and the first
// ReleaseSocketLibrary call stops it for every socket.
bool LibraryStarted = false;
WSADATA StartupData;

// Only the first character is tested, so a text with leading blanks counts as a name.
bool StartsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// The run of decimal digits at the start, as a number that wraps like the
// platform's 32-bit arithmetic.
std::uint32_t LeadingNumber(const std::string& s) {
  std::uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Parsing stops at the first non-digit, so "8080x" gives 8080. "70000" gives 70000, which
    // WSocketResolvePort then cuts to 16 bits, giving 4464.
    n = n * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {0, "No Error"},
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Address not available"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Connection aborted"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"},
    {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No Data"},
};
// The table holds 51 entries, and adding or removing one means changing this count as well.
static_assert(std::size(kErrorTexts) == 51);

}  // namespace

void EnsureSocketLibrary(const std::string& Name) {
  if (LibraryStarted) return;
  const int result = WSAStartup(0x0101, &StartupData);
  if (result != 0) throw ESocketException(Format("%s: WSAStartup error #%d", Name.c_str(), result));
  // The flag is set only after a successful start, so after a throw the next call tries again.
  LibraryStarted = true;
  // Stops the library at program end should sockets outlive main. Registered
  // after the platform's own tables exist, so it runs before they go.
  static const bool releaseAtExit = [] { return std::atexit([] { ReleaseSocketLibrary(); }) == 0; }();
  (void)releaseAtExit;
}

void ReleaseSocketLibrary() {
  if (!LibraryStarted) return;
  // The flag is cleared before cleanup, so a second call, including the one registered for program
  // exit, does nothing.
  LibraryStarted = false;
  WSACleanup();
}

std::uint32_t WSocketResolveHost(const std::string& InAddr) {
  // The length limit of 256 characters applies to the untrimmed text; blanks are trimmed only
  // afterwards.
  if (InAddr.empty() || InAddr.size() > 256) throw ESocketException("WSocketResolveHost: Invalid Hostname.");
  const std::string name = Trim(InAddr);
  EnsureSocketLibrary("wsock32.dll");
  const in_addr_t dotted = ::inet_addr(name.c_str());
  // The all-ones address converts like a failure.
  if (dotted != INADDR_NONE || name == "255.255.255.255") return dotted;
  // Any other text is treated as a name. This call waits for the name service, and the first
  // address of the record is returned in network byte order.
  const HostEnt* host = platform::gethostbyname(name.c_str());
  if (!host || host->h_addr_list.empty())
    throw ESocketException(Format("WSocketResolveHost: Cannot convert host address '%s'", InAddr.c_str()));
  return host->h_addr_list.front();
}

std::uint16_t WSocketResolvePort(const std::string& Port, const std::string& Proto) {
  // The port text must be shorter than 32 characters. If it starts with a digit it is read as a
  // number without the library or the name service, so "21abc" gives 21.
  if (Port.empty() || Port.size() >= 32) throw ESocketException("WSocketResolvePort: Invalid Port.");
  if (StartsWithDigit(Port)) return static_cast<std::uint16_t>(LeadingNumber(Port));
  const std::string service = Trim(Port);
  const std::string protocol = Trim(Proto);
  EnsureSocketLibrary("wsock32.dll");
  // An empty protocol is passed as null, so the service may match under any protocol.
  const ServEnt* entry = platform::getservbyname(service.c_str(), protocol.empty() ? nullptr : protocol.c_str());
  if (!entry) throw ESocketException(Format("WSocketResolvePort: Cannot convert port '%s'", Port.c_str()));
  // The service entry holds the port in network byte order, and this converts it to the host order
  // that callers receive.
  return ntohs(entry->s_port);
}

int WSocketResolveProto(const std::string& Proto) {
  if (Proto.empty() || Proto.size() >= 32) throw ESocketException("WSocketResolveProto: Invalid Protocol.");
  const std::string name = Trim(Proto);
  // Unlike the port, the protocol text is trimmed before the digit test, so " 6" is read as the
  // number 6.
  if (StartsWithDigit(name)) return static_cast<int>(LeadingNumber(name));
  EnsureSocketLibrary("wsock32.dll");
  const ProtoEnt* entry = platform::getprotobyname(name.c_str());
  if (!entry) throw ESocketException(Format("WSocketResolveProto: Cannot convert protocol '%s'", name.c_str()));
  return entry->p_proto;
}

std::string WSocketErrorText(int ErrCode) {
  // The search is linear, and any code missing from the table gets the fallback text.
  for (const auto& [code, text] : kErrorTexts)
    if (code == ErrCode) return text;
  return "Not a WinSock error";
}
