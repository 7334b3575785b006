#pragma once
// Hidden message windows, posting and pumping: the stand-in for the window
// messaging that the socket layer and the FTP engine are driven by.

#include <cstdint>
#include <exception>
#include <functional>

#include "platform/WinTypes.h"

namespace platform {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbWndExtra = 0;
  const char* lpszClassName = nullptr;
};

// Window classes of this process. Registering a name twice fails (returns 0).
ATOM RegisterClassA(const WNDCLASSA& wc);
bool GetClassInfoA(const char* className, WNDCLASSA* out = nullptr);

// Creates a window of a registered class on the calling thread; 0 when the class is unknown.
// Style, position and size are accepted for the callers' sake; the window is never shown.
HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* windowName,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent = 0);
// Destroys a window of the calling thread; messages still queued for it are dropped.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// The window's extra storage: one pointer-sized value at index 0.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);

// Queues a message for the window's thread; messages to one window arrive in
// posting order. Safe from any thread. False when the window does not exist.
bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The application's step that processes pending messages (timers, sockets,
// posted messages, input) without waiting. May be nested to any depth.
void ProcessMessages();
// Dispatches every message waiting for the calling thread.
void PumpMessages();
// Waits inside the event loop for the next event and dispatches what is
// pending, returning after at most timeoutMs (negative: no limit). This is how
// a loop that "pumps messages until something happens" waits without spinning.
void WaitForEvents(int timeoutMs);

// Milliseconds of a monotonic clock; wraps like a 32-bit tick counter.
std::uint32_t GetTickCount();
// Sleep(0) gives up the rest of the time slice; longer sleeps block the thread.
void Sleep(std::uint32_t ms);

// Set by the program entry when it quits.
bool ApplicationTerminated();
void SetApplicationTerminated(bool terminated);

// Exceptions that leave a message handler end there: the dispatch hands them to
// this one handler (by default it writes the message to standard error), and the
// program goes on. Tests replace it to see what reached it.
using ExceptionHandler = std::function<void(const std::exception&)>;
ExceptionHandler SetApplicationExceptionHandler(ExceptionHandler handler);
void HandleApplicationException(const std::exception& e);

}  // namespace platform
