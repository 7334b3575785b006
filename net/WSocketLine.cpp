// Line mode: received bytes are collected in the socket's line buffer and
// handed to OnDataAvailable one line at a time; and the synchronous wait for
// a flag that an event handler sets.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "net/WSocket.h"
#include "platform/Messages.h"

using namespace platform;

namespace {
constexpr int kTerminating = 12001;
}

// ---- Switching

void TCustomLineWSocket::SetLineMode(bool Value) {
  if (FLineMode == Value) return;
  FLineMode = Value;
  // The rest of a pending line is raw data now.
  if (!Value) FLineLength = 0;
  if (FRcvdCnt > 0) PostMessageA(FWindow.Handle(), WM_LINE_MODE_SWITCH, 0, 0);
}

LRESULT TCustomLineWSocket::HandleWindowMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg != WM_LINE_MODE_SWITCH) return TCustomTlsWSocket::HandleWindowMessage(Msg, wParam, lParam);
  // Like a drain pass, a delivery pass ends where a handler raises.
  try {
    if (SplitsLines())
      DeliverLines(0);
    else
      DeliverBufferedRaw();
  } catch (const std::exception&) {
  }
  return 0;
}

// ---- Receiving

bool TCustomLineWSocket::NotifyDataAvailable(std::uint16_t Error) {
  // The proxy's replies are the negotiation's, never lines.
  if (!SplitsLines() || SocksNegotiating()) return TCustomTlsWSocket::NotifyDataAvailable(Error);
  int n = RcvdCount();
  if (n <= 0) return true;
  if (FLineFront > 0) {
    std::memmove(FLineBuffer.data(), FLineBuffer.data() + FLineFront, static_cast<std::size_t>(FRcvdCnt));
    FLineFront = 0;
  }
  if (static_cast<int>(FLineBuffer.size()) < FRcvdCnt + n + 1)
    FLineBuffer.resize(static_cast<std::size_t>(FRcvdCnt + n + 1));
  n = Receive(FLineBuffer.data() + FRcvdCnt, n);
  if (n <= 0) return true;
  // A line end may have begun in the bytes already held, unless a whole line waits there.
  const int searchFrom = FLineWaiting ? 0 : std::max(0, FRcvdCnt - static_cast<int>(FLineEnd.size()));
  FRcvdCnt += n;
  DeliverLines(searchFrom);
  return true;
}

void TCustomLineWSocket::DeliverLines(int SearchFrom) {
  while (SplitsLines()) {
    const std::string_view unread(FLineBuffer.data() + FLineFront, static_cast<std::size_t>(FRcvdCnt));
    const std::size_t end = unread.find(FLineEnd, static_cast<std::size_t>(SearchFrom));
    if (end == std::string_view::npos) return;  // the partial line waits for more data
    FLineLength = static_cast<int>(end + FLineEnd.size());
    FLineWaiting = false;
    if (!DeliverPendingLine()) {
      // The handler read nothing: what is left of the line waits for the next event.
      FLineLength = 0;
      FLineWaiting = true;
      return;
    }
    SearchFrom = 0;
  }
}

bool TCustomLineWSocket::DeliverPendingLine() {
  while (SplitsLines() && FLineLength > 0) {
    const int before = FLineLength;
    TCustomTlsWSocket::NotifyDataAvailable(0);
    if (SplitsLines() && FLineLength == before) return false;
  }
  return true;
}

void TCustomLineWSocket::DeliverBufferedRaw() {
  while (!SplitsLines() && FRcvdCnt > 0) {
    const int before = FRcvdCnt;
    NotifyDataAvailable(0);
    if (FRcvdCnt == before) return;
  }
}

int TCustomLineWSocket::ReadFromSocket(void* Buffer, int BufferSize, int Flags) {
  int n = 0;
  if (BufferSize > 0 && SplitsLines() && FLineLength > 0) {
    n = std::min(BufferSize, FLineLength);
    FLineLength -= n;
  } else if (BufferSize > 0 && !SplitsLines() && FRcvdCnt > 0) {
    n = std::min(BufferSize, FRcvdCnt);
  } else {
    // In line mode a read outside a delivery goes past the buffer.
    return TCustomTlsWSocket::ReadFromSocket(Buffer, BufferSize, Flags);
  }
  std::memcpy(Buffer, FLineBuffer.data() + FLineFront, static_cast<std::size_t>(n));
  FLineFront += n;
  FRcvdCnt -= n;
  if (FRcvdCnt == 0) FLineFront = 0;
  return n;
}

// ---- Closing

void TCustomLineWSocket::NotifySessionClosed(std::uint16_t Error) {
  if (!FLineBuffer.empty()) {
    // What is held goes out before the closure: in line mode as one last line,
    // without a line end, otherwise as it is.
    try {
      if (SplitsLines() && FRcvdCnt > 0) {
        FLineLength = FRcvdCnt;
        DeliverPendingLine();
      } else {
        DeliverBufferedRaw();
      }
    } catch (const std::exception&) {
    }
    FreeLineBuffer();
  }
  TCustomTlsWSocket::NotifySessionClosed(Error);
}

void TCustomLineWSocket::ResetToDefaults() {
  TCustomTlsWSocket::ResetToDefaults();
  // Bytes of a connection whose closure was not reported are not the next one's.
  FreeLineBuffer();
}

void TCustomLineWSocket::FreeLineBuffer() {
  FLineBuffer = {};
  FLineFront = 0;
  FRcvdCnt = 0;
  FLineLength = 0;
  FLineWaiting = false;
}

// ---- Waiting

int TCustomSyncWSocket::RunAndWait(bool& Flag, const std::function<void()>& Proc) {
  Flag = false;
  if (Proc) Proc();
  return WaitForFlag(Flag);
}

int TCustomSyncWSocket::WaitForFlag(bool& Flag) {
  while (!Flag) {
    if (ApplicationTerminated()) return kTerminating;
    WaitForEvents(kWaitSliceMs);
  }
  return 0;
}
