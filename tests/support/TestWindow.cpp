/*
 * Registers one hidden window class and makes windows of it. Each window keeps the caller's
 * MessageHandler pointer in its extra bytes, and its procedure passes every message to that
 * handler before the default handling.
 */
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

const char kClassName[] = "KavoTestWindow";

platform::LRESULT TestWndProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
  if (auto* handler = reinterpret_cast<MessageHandler*>(platform::GetWindowLongPtrA(hwnd, 0))) (*handler)(msg, w, l);
  return platform::DefWindowProcA(hwnd, msg, w, l);
}

}  // namespace

platform::HWND MakeTestWindow(MessageHandler* handler) {
  // Registration runs once per process; later calls only check its stored result.
  static const bool registered = [] {
    platform::WNDCLASSA wc;
    wc.lpfnWndProc = TestWndProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = kClassName;
    return platform::RegisterClassA(wc) != 0;
  }();
  EXPECT_TRUE(registered);
  const platform::HWND hwnd = platform::CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0);
  platform::SetWindowLongPtrA(hwnd, 0, reinterpret_cast<platform::LONG_PTR>(handler));
  return hwnd;
}

}  // namespace testsupport
