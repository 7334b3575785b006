#pragma once
// Hidden message windows, posting and pumping: the stand-in for the window
// messaging that the socket layer and the FTP engine are driven by.

#include <cstdint>
#include <exception>
#include <functional>

#include "platform/WinTypes.h"

namespace platform {

// One thread runs the engine, the sockets and the windows: every message window
// belongs to the thread that created it and is used and destroyed there. Other
// threads (the name lookups, the banner library's) only post to it.

// A hidden window: what is posted to its handle reaches its handler on the
// window's thread, in posting order. Destroying the window drops what is still
// queued for it, so nothing reaches an object that is gone; a handler may
// destroy its own window.
class MessageWindow {
 public:
  using Handler = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;

  explicit MessageWindow(Handler handler);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Never 0, and never reused within the process.
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

bool IsWindow(HWND hwnd);

// Queues a message for the window's thread; messages to one window arrive in
// posting order. Safe from any thread. False when the window does not exist.
bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The application's step that processes pending messages (timers, sockets,
// posted messages, input) without waiting. May be nested to any depth.
void ProcessMessages();
// Waits inside the event loop for the next event and dispatches what is
// pending, returning after at most timeoutMs (negative: no limit). This is how
// a loop that "pumps messages until something happens" waits without spinning.
void WaitForEvents(int timeoutMs);
// How many calls of WaitForEvents are running on this thread, one inside the
// other: what a blocking call waits in, and the blocking calls of handlers
// that its events ran.
int WaitNesting();

// Milliseconds of a monotonic clock; wraps like a 32-bit tick counter.
std::uint32_t GetTickCount();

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
