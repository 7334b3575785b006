// Sending: the caller's bytes are copied once into the socket's chain of
// chunks and pushed to the platform as it takes them; OnDataSent reports an
// empty chain, always later from the message loop.

#include "net/WSocket.h"
#include "platform/Messages.h"

using namespace platform;

int TCustomWSocket::Send(const void* Data, int Len) {
  if (FState != TSocketState::wsConnected) {
    WSASetLastError(WSAENOTCONN);
    ReportSocketError("Send");
    return -1;
  }
  FAllSent = false;
  int result = 0;
  if (Len > 0) {
    AppendToSendChain(Data, Len);
    result = Len;
  }
  TryToSend();
  if (FAllSent) PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_WRITE);
  return result;
}

int TCustomWSocket::SendString(const std::string& Str) { return Send(Str.data(), static_cast<int>(Str.size())); }

void TCustomWSocket::AppendToSendChain(const void* Data, int Len) {
  if (Len <= 0) return;
  if (FBufList.empty()) FBufList.push_back(std::make_unique<TBuffer>(FBufSize));
  auto* rest = static_cast<const char*>(Data);
  for (;;) {
    const int taken = FBufList.back()->Append(rest, Len);
    if (taken >= Len) return;
    rest += taken;
    Len -= taken;
    FBufList.push_back(std::make_unique<TBuffer>(FBufSize));
  }
}

void TCustomWSocket::TryToSend() {
  if (FHSocket == INVALID_SOCKET) return;
  if (FBufList.empty()) {
    // Nothing queued is everything sent; Flush and OnDataSent rely on it.
    FAllSent = true;
    return;
  }
  for (;;) {
    TBuffer& front = *FBufList.front();
    int len = 0;
    const char* data = front.Peek(len);
    if (len <= 0) {
      // The last chunk stays, ready for the next Send.
      if (FBufList.size() == 1) {
        FAllSent = true;
        return;
      }
      FBufList.pop_front();
      continue;
    }
    const int n = TransmitChunk(data, len);
    if (n == 0) return;
    if (n < 0) {
      const int error = WSAGetLastError();
      if (error == WSAECONNRESET || error == WSAENOTSOCK || error == WSAENOTCONN || error == WSAEINVAL) {
        // The connection is gone: report that once, with the send's error.
        FCloseInvoked = true;
        Close();
        NotifySessionClosed(static_cast<WORD>(error));
      } else if (error != WSAEWOULDBLOCK) {
        ReportSocketError("TryToSend failed");
      }
      return;  // after would-block the platform's next write event resumes
    }
    front.Consume(n);
    FTrafficTick = GetTickCount();
    if (n < len) return;
  }
}

int TCustomWSocket::TransmitChunk(const char* Data, int Len) {
  if (FType == SOCK_DGRAM)
    return platform::sendto(FHSocket, Data, Len, FSendFlags, reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin);
  return platform::send(FHSocket, Data, Len, FSendFlags);
}

void TCustomWSocket::Flush() {
  while (FHSocket != INVALID_SOCKET && !FAllSent) {
    TryToSend();
    if (FHSocket != INVALID_SOCKET && !FAllSent)
      WaitForEvents(kWaitSliceMs);
    else
      ProcessMessages();
  }
}

std::uint32_t TCustomWSocket::TrafficTick() {
  // The platform's queue drains as the peer takes the bytes, with no event: a
  // shorter queue than at the last look is bytes that moved. They moved when
  // the peer acknowledged them, which may be long before this look (a look
  // that a deadline wakes up for would otherwise count its own waiting).
  unsigned long unsent = 0;
  if (FState == TSocketState::wsConnected && FType == SOCK_STREAM && ioctlsocket(FHSocket, FIONWRITE, &unsent) == 0) {
    if (unsent < FPlatformUnsent) {
      const long age = AcknowledgementAge(FHSocket);
      const std::uint32_t moved = GetTickCount() - static_cast<std::uint32_t>(age > 0 ? age : 0);
      if (FTrafficTick == 0 || static_cast<std::int32_t>(moved - FTrafficTick) > 0) FTrafficTick = moved;
    }
    FPlatformUnsent = unsent;
  } else {
    FPlatformUnsent = 0;  // nothing is queued on no connection, and a new one starts empty
  }
  return FTrafficTick;
}

void TCustomWSocket::ClearSendChain() { FBufList.clear(); }
