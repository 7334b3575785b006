#include "platform/Messages.h"
#include "platform/Sockets.h"
#include "tests/support/EventWait.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using Handler = MessageWindow::Handler;

using peers::WaitUntil;

}  // namespace

TEST(Messages, PostedMessagesArriveInPostingOrderAcrossWindows) {
  std::vector<std::string> seen;
  Handler a = [&](UINT m, WPARAM w, LPARAM) { seen.push_back("a" + std::to_string(m) + ":" + std::to_string(w)); };
  Handler b = [&](UINT m, WPARAM w, LPARAM) { seen.push_back("b" + std::to_string(m) + ":" + std::to_string(w)); };
  MessageWindow windowA(a), windowB(b);
  const HWND wa = windowA.Handle(), wb = windowB.Handle();
  ASSERT_NE(wa, 0u);
  ASSERT_NE(wa, wb);
  EXPECT_TRUE(PostMessageA(wa, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessageA(wb, WM_USER + 1, 2, 0));
  EXPECT_TRUE(PostMessageA(wa, WM_USER + 2, 3, 0));
  EXPECT_TRUE(seen.empty()) << "posting must not dispatch";
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"a1025:1", "b1025:2", "a1026:3"}));
}

TEST(Messages, MessageForDestroyedWindowIsDroppedAndHandleNeverReused) {
  int calls = 0;
  Handler h = [&](UINT, WPARAM, LPARAM) { ++calls; };
  auto window = std::make_unique<MessageWindow>(h);
  const HWND w = window->Handle();
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(PostMessageA(w, WM_USER, 0, 0));
  window.reset();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  MessageWindow w2(h);
  EXPECT_NE(w, w2.Handle());
  bool marker = false;
  MessageWindow wm([&](UINT, WPARAM, LPARAM) { marker = true; });
  PostMessageA(wm.Handle(), WM_USER, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return marker; }));
  EXPECT_EQ(calls, 0);
}

TEST(Messages, AHandlerThatDestroysItsOwnWindowGetsNoMoreMessages) {
  // A socket or a client may be destroyed by a handler of its own window's
  // message; the messages queued behind it are dropped.
  std::vector<LPARAM> seen;
  std::unique_ptr<MessageWindow> window;
  bool other = false;
  MessageWindow marker([&](UINT, WPARAM, LPARAM) { other = true; });
  window = std::make_unique<MessageWindow>([&](UINT, WPARAM, LPARAM l) {
    seen.push_back(l);
    window.reset();
  });
  const HWND w = window->Handle();
  PostMessageA(w, WM_USER, 0, 1);
  PostMessageA(w, WM_USER, 0, 2);
  PostMessageA(marker.Handle(), WM_USER, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return other; }));
  EXPECT_EQ(seen, std::vector<LPARAM>{1});
  EXPECT_FALSE(IsWindow(w));
}

TEST(Messages, AWindowDestroyedInsideItsHandlersWaitGoesOnlyWhenTheHandlerReturns) {
  // A client's handler waits for its next request; what that wait delivers
  // (another window's message) destroys the client's window. The handler goes
  // on waiting and returns into its window's dispatch, which must still be there.
  std::unique_ptr<MessageWindow> window;
  bool destroyed = false, returned = false;
  MessageWindow other([&](UINT, WPARAM, LPARAM) {
    window.reset();
    destroyed = true;
  });
  window = std::make_unique<MessageWindow>([&](UINT, WPARAM, LPARAM) {
    PostMessageA(other.Handle(), WM_USER, 0, 0);
    while (!destroyed) WaitForEvents(20);
    // Later waits of the same handler deliver what the destruction left behind.
    for (int i = 0; i < 3; ++i) ProcessMessages();
    returned = true;
  });
  PostMessageA(window->Handle(), WM_USER, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return returned; }));
  peers::Settle(50);
  EXPECT_FALSE(window);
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
  MessageWindow window([&](UINT msg, WPARAM level, LPARAM lParam) {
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
  });
  w = window.Handle();
  ASSERT_EQ(WSAAsyncSelect(reader, w, kSocket, FD_READ), 0);
  PostMessageA(w, kNested, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return innermostDone && depth == 0; }));
  EXPECT_EQ(deepest, 3);
  platform::closesocket(reader);
  platform::closesocket(writer);
  WSACleanup();
}

TEST(Messages, PostFromWorkerThreadReachesOwningThread) {
  std::thread::id seenOn;
  MessageWindow window([&](UINT, WPARAM, LPARAM) { seenOn = std::this_thread::get_id(); });
  std::thread([w = window.Handle()] { PostMessageA(w, WM_USER, 0, 0); }).join();
  ASSERT_TRUE(WaitUntil([&] { return seenOn != std::thread::id(); }));
  EXPECT_EQ(seenOn, std::this_thread::get_id());
}

TEST(Messages, ExceptionLeavingHandlerGoesToApplicationHandler) {
  std::string caught;
  auto old = SetApplicationExceptionHandler([&](const std::exception& e) { caught = e.what(); });
  bool after = false;
  MessageWindow window([&](UINT m, WPARAM, LPARAM) {
    if (m == WM_USER) throw std::runtime_error("boom");
    after = true;
  });
  PostMessageA(window.Handle(), WM_USER, 0, 0);
  PostMessageA(window.Handle(), WM_USER + 1, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return after; }));
  EXPECT_EQ(caught, "boom");
  SetApplicationExceptionHandler(old);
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
  auto window = std::make_unique<MessageWindow>([&](UINT msg, WPARAM, LPARAM) {
    ++handled;
    if (!stop) PostMessageA(w, msg, 0, 0);
  });
  w = window->Handle();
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
  window.reset();  // drops the message still queued
}

TEST(Messages, WaitsWaitAgainOnceTheWindowsOwnMessagesAreGone) {
  // A message dropped with its window, and one delivered, leave nothing that
  // would make the next waits return at once.
  Handler h = [](UINT, WPARAM, LPARAM) {};
  auto dropped = std::make_unique<MessageWindow>(h);
  MessageWindow delivered(h);
  PostMessageA(dropped->Handle(), WM_USER, 0, 0);
  PostMessageA(delivered.Handle(), WM_USER, 0, 0);
  dropped.reset();
  WaitForEvents(0);
  const auto t0 = GetTickCount();
  for (int i = 0; i < 4; ++i) WaitForEvents(20);
  EXPECT_GE(GetTickCount() - t0, 60u);
}
