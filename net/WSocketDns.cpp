// Name lookups in the background; the platform posts their completion to the
// socket's window, tagged with the task, so stale completions are recognised.

#include "net/WSocket.h"
#include "platform/Messages.h"

using namespace platform;

bool TCustomWSocket::StartLookup(const std::string& Text) {
  if (Text.empty()) {
    ReportError("DNS lookup: invalid host name.");
    // The refusal is also delivered as a finished lookup with WSAEINVAL, so a caller that waits
    // for OnDnsLookupDone still gets its answer.
    NotifyDnsLookupDone(WSAEINVAL);
    return false;
  }
  if (FDnsLookupHandle) WSACancelAsyncRequest(FDnsLookupHandle);  // replaced, never reported
  // With the handle cleared, a completion that the cancelled task had already posted fails the
  // check in HandleLookupDone.
  FDnsLookupHandle = 0;
  FDnsResult.clear();
  FDnsResultList.clear();
  return true;
}

void TCustomWSocket::DnsLookup(const std::string& HostName) {
  if (!StartLookup(HostName)) return;
  const in_addr_t dotted = ::inet_addr(HostName.c_str());
  if (dotted != INADDR_NONE) {
    in_addr address{dotted};
    FDnsResult = ::inet_ntoa(address);
    NotifyDnsLookupDone(0);
    return;
  }
  // The completion comes back as WM_LOOKUP_DONE with this handle as wParam. Until then the
  // platform writes into FDnsLookupBuffer.
  FDnsLookupHandle = WSAAsyncGetHostByName(FWindow.Handle(), WM_LOOKUP_DONE, HostName.c_str(), &FDnsLookupBuffer);
  // When the start fails the handle stays 0, so no completion is awaited and OnDnsLookupDone does
  // not fire.
  if (!FDnsLookupHandle) ReportErrorFmt("%s: can't start DNS lookup, error #%d", HostName.c_str(), WSAGetLastError());
}

void TCustomWSocket::ReverseDnsLookup(const std::string& HostAddr) {
  if (!StartLookup(HostAddr)) return;
  // Text that is not a dotted address converts to the all-ones address, which is looked up as such.
  const in_addr_t address = ::inet_addr(HostAddr.c_str());
  FDnsLookupHandle = WSAAsyncGetHostByAddr(FWindow.Handle(), WM_REVERSE_LOOKUP_DONE,
                                           reinterpret_cast<const char*>(&address), sizeof address, AF_INET,
                                           &FDnsLookupBuffer);
  if (!FDnsLookupHandle) ReportErrorFmt("%s: can't start DNS lookup, error #%d", HostAddr.c_str(), WSAGetLastError());
}

void TCustomWSocket::CancelDnsLookup() {
  if (!FDnsLookupHandle) return;
  const HANDLE task = FDnsLookupHandle;
  // The handle is cleared before the cancel, so that a completion already in the window's queue is
  // dropped as stale.
  FDnsLookupHandle = 0;
  if (WSACancelAsyncRequest(task) != 0) {
    ReportSocketError("WSACancelAsyncRequest");
    return;
  }
  // While the socket is being destroyed the event is not fired; otherwise the cancel is reported
  // as WSAEINTR.
  if (!IsDestroying()) NotifyDnsLookupDone(WSAEINTR);
}

void TCustomWSocket::HandleLookupDone(WPARAM Task, LPARAM lParam, bool Reverse) {
  // A completion tagged 0, or tagged with a task other than the pending one, belongs to a replaced
  // or cancelled lookup and is ignored.
  if (Task == 0 || Task != FDnsLookupHandle) return;
  FDnsLookupHandle = 0;
  const WORD error = WSAGETSELECTERROR(lParam);
  if (error == 0) {
    if (Reverse) {
      FDnsResultList.push_back(FDnsLookupBuffer.h_name);
    } else {
      // A forward lookup lists every address in the order of the host record, while a reverse
      // lookup gives the single official name; DnsResult is the first entry.
      for (const std::uint32_t address : FDnsLookupBuffer.h_addr_list) FDnsResultList.push_back(::inet_ntoa(in_addr{address}));
    }
    if (!FDnsResultList.empty()) FDnsResult = FDnsResultList.front();
  }
  // A failed lookup also ends here, with the error and empty results.
  NotifyDnsLookupDone(error);
}
