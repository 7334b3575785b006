#include "platform/Messages.h"
#include "platform/Sockets.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestWindow.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using Handler = testsupport::MessageHandler;

HWND MakeWindow(Handler* handler) { return testsupport::MakeTestWindow(handler); }

using peers::WaitUntil;

}  // namespace

TEST(Messages, PostedMessagesArriveInPostingOrderAcrossWindows) {
  std::vector<std::string> seen;
  Handler a = [&](UINT m, WPARAM w, LPARAM) { seen.push_back("a" + std::to_string(m) + ":" + std::to_string(w)); };
  Handler b = [&](UINT m, WPARAM w, LPARAM) { seen.push_back("b" + std::to_string(m) + ":" + std::to_string(w)); };
  HWND wa = MakeWindow(&a), wb = MakeWindow(&b);
  ASSERT_NE(wa, 0u);
  ASSERT_NE(wa, wb);
  EXPECT_TRUE(PostMessageA(wa, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessageA(wb, WM_USER + 1, 2, 0));
  EXPECT_TRUE(PostMessageA(wa, WM_USER + 2, 3, 0));
  EXPECT_TRUE(seen.empty()) << "posting must not dispatch";
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"a1025:1", "b1025:2", "a1026:3"}));
  DestroyWindow(wa);
  DestroyWindow(wb);
}

TEST(Messages, MessageForDestroyedWindowIsDroppedAndHandleNeverReused) {
  int calls = 0;
  Handler h = [&](UINT, WPARAM, LPARAM) { ++calls; };
  HWND w = MakeWindow(&h);
  EXPECT_TRUE(PostMessageA(w, WM_USER, 0, 0));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  HWND w2 = MakeWindow(&h);
  EXPECT_NE(w, w2);
  bool marker = false;
  Handler m = [&](UINT, WPARAM, LPARAM) { marker = true; };
  HWND wm = MakeWindow(&m);
  PostMessageA(wm, WM_USER, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return marker; }));
  EXPECT_EQ(calls, 0);
  DestroyWindow(w2);
  DestroyWindow(wm);
}

TEST(Messages, NestedWaitsThreeDeepDeliverPostedMessagesTimersAndSocketNotifications) {
  // Three handlers, each waiting inside the one above; the innermost wait must
  // see a posted message, a timer tick and a socket notification.
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  const SOCKET reader = platform::socket(AF_INET, SOCK_DGRAM, 17);
  const SOCKET writer = platform::socket(AF_INET, SOCK_DGRAM, 17);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  int len = sizeof addr;
  ASSERT_EQ(platform::bind(reader, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(platform::getsockname(reader, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  constexpr UINT kNested = WM_USER, kPosted = WM_USER + 1, kSocket = WM_USER + 2;
  int depth = 0, deepest = 0;
  bool posted = false, ticked = false, notified = false, innermostDone = false;
  HWND w = 0;
  Handler h = [&](UINT msg, WPARAM level, LPARAM lParam) {
    if (msg == kPosted) posted = true;
    if (msg == kSocket && WSAGETSELECTEVENT(lParam) == FD_READ) notified = true;
    if (msg != kNested) return;
    deepest = std::max(deepest, ++depth);
    if (level < 3) {
      PostMessageA(w, kNested, level + 1, 0);
      EXPECT_TRUE(WaitUntil([&] { return innermostDone; }));
    } else {
      PostMessageA(w, kPosted, 0, 0);
      QTimer::singleShot(10, [&] { ticked = true; });
      platform::sendto(writer, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      EXPECT_TRUE(WaitUntil([&] { return posted && ticked && notified; }));
      innermostDone = true;
    }
    --depth;
  };
  w = MakeWindow(&h);
  ASSERT_EQ(WSAAsyncSelect(reader, w, kSocket, FD_READ), 0);
  PostMessageA(w, kNested, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return innermostDone && depth == 0; }));
  EXPECT_EQ(deepest, 3);
  DestroyWindow(w);
  platform::closesocket(reader);
  platform::closesocket(writer);
  WSACleanup();
}

TEST(Messages, PostFromWorkerThreadReachesOwningThread) {
  std::thread::id seenOn;
  Handler h = [&](UINT, WPARAM, LPARAM) { seenOn = std::this_thread::get_id(); };
  HWND w = MakeWindow(&h);
  std::thread([w] { PostMessageA(w, WM_USER, 0, 0); }).join();
  ASSERT_TRUE(WaitUntil([&] { return seenOn != std::thread::id(); }));
  EXPECT_EQ(seenOn, std::this_thread::get_id());
  DestroyWindow(w);
}

TEST(Messages, ExceptionLeavingHandlerGoesToApplicationHandler) {
  std::string caught;
  auto old = SetApplicationExceptionHandler([&](const std::exception& e) { caught = e.what(); });
  bool after = false;
  Handler h = [&](UINT m, WPARAM, LPARAM) {
    if (m == WM_USER) throw std::runtime_error("boom");
    after = true;
  };
  HWND w = MakeWindow(&h);
  PostMessageA(w, WM_USER, 0, 0);
  PostMessageA(w, WM_USER + 1, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return after; }));
  EXPECT_EQ(caught, "boom");
  SetApplicationExceptionHandler(old);
  DestroyWindow(w);
}

TEST(Messages, RegisteringAClassTwiceFailsAndUnknownClassGivesNoWindow) {
  WNDCLASSA wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "KavoTwice";
  EXPECT_NE(RegisterClassA(wc), 0);
  EXPECT_EQ(RegisterClassA(wc), 0);
  EXPECT_TRUE(GetClassInfoA("KavoTwice"));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0), 0u);
}

TEST(Messages, WaitingWithNothingToDoDoesNotSpin) {
  // With no events, each wait lasts until its timeout: 200 ms of 30 ms waits
  // take a handful of rounds, not thousands.
  const auto t0 = GetTickCount();
  int rounds = 0;
  while (GetTickCount() - t0 < 200) {
    WaitForEvents(30);
    ++rounds;
  }
  EXPECT_LT(rounds, 30);
  EXPECT_GE(rounds, 3);
}

TEST(Messages, AWindowThatKeepsPostingToItselfStarvesNoTimer) {
  // A transfer paced by posted messages: each message posts the next. Every
  // wait handles one of them, since what a handler posts waits for the next
  // wait, and a timer still gets its turn.
  int handled = 0;
  bool stop = false, fired = false;
  HWND w = 0;
  Handler h = [&](UINT msg, WPARAM, LPARAM) {
    ++handled;
    if (!stop) PostMessageA(w, msg, 0, 0);
  };
  w = MakeWindow(&h);
  QTimer::singleShot(1, [&] { fired = true; });
  PostMessageA(w, WM_USER, 0, 0);
  int waits = 0;
  const auto t0 = GetTickCount();
  while (!fired && GetTickCount() - t0 < 2000) {
    WaitForEvents(50);
    ++waits;
    ASSERT_EQ(handled, waits) << "one message per wait";
  }
  EXPECT_TRUE(fired);
  stop = true;
  DestroyWindow(w);  // drops the message still queued
}

TEST(Messages, WaitsWaitAgainOnceTheWindowsOwnMessagesAreGone) {
  // A message dropped with its window, and one delivered, leave nothing that
  // would make the next waits return at once.
  Handler h = [](UINT, WPARAM, LPARAM) {};
  HWND dropped = MakeWindow(&h), delivered = MakeWindow(&h);
  PostMessageA(dropped, WM_USER, 0, 0);
  PostMessageA(delivered, WM_USER, 0, 0);
  DestroyWindow(dropped);
  WaitForEvents(0);
  const auto t0 = GetTickCount();
  for (int i = 0; i < 4; ++i) WaitForEvents(20);
  EXPECT_GE(GetTickCount() - t0, 60u);
  DestroyWindow(delivered);
}
