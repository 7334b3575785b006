#include "platform/Messages.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

QEvent::Type MessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Messages that this thread posted to its own windows and that are still
// queued: while there are any, a wait has work to do without looking further.
thread_local int ownMessagesQueued = 0;

struct MessageEvent : QEvent {
  MessageEvent(UINT m, WPARAM w, LPARAM l, bool fromOwnThread)
      : QEvent(MessageEventType()), msg(m), wParam(w), lParam(l), own(fromOwnThread) {
    if (own) ++ownMessagesQueued;
  }
  // Delivered or dropped with its window, on the window's thread either way.
  ~MessageEvent() override {
    if (own) --ownMessagesQueued;
  }
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool own;
};

class MessageWindow : public QObject {
 public:
  MessageWindow(HWND handle, WNDPROC proc) : handle_(handle), proc_(proc) {}
  LONG_PTR extra = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != MessageEventType()) return QObject::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    try {
      proc_(handle_, m->msg, m->wParam, m->lParam);
    } catch (const std::exception& ex) {
      HandleApplicationException(ex);
    } catch (...) {
      HandleApplicationException(std::runtime_error("Unknown exception"));
    }
    return true;
  }

 private:
  HWND handle_;
  WNDPROC proc_;
};

// Windows and classes of the process. The lock guards the tables against
// posts from worker threads; a window itself is only touched by its own thread.
std::mutex tableLock;
std::map<std::string, WNDCLASSA> classes;
std::map<HWND, MessageWindow*> windows;
std::atomic<HWND> nextHandle{1};
std::atomic<bool> terminated{false};

ExceptionHandler& CurrentExceptionHandler() {
  static ExceptionHandler handler = [](const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  };
  return handler;
}

MessageWindow* FindWindow(HWND hwnd) {
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA& wc) {
  if (!wc.lpszClassName || !wc.lpfnWndProc) return 0;
  std::lock_guard lock(tableLock);
  if (!classes.emplace(wc.lpszClassName, wc).second) return 0;
  return static_cast<ATOM>(classes.size());
}

bool GetClassInfoA(const char* className, WNDCLASSA* out) {
  std::lock_guard lock(tableLock);
  auto it = classes.find(className ? className : "");
  if (it == classes.end()) return false;
  if (out) *out = it->second;
  return true;
}

HWND CreateWindowExA(std::uint32_t, const char* className, const char*, std::uint32_t, int, int, int, int,
                     HWND) {
  WNDCLASSA wc;
  if (!GetClassInfoA(className, &wc)) return 0;
  const HWND handle = nextHandle++;
  auto* window = new MessageWindow(handle, wc.lpfnWndProc);
  std::lock_guard lock(tableLock);
  windows.emplace(handle, window);
  return handle;
}

bool DestroyWindow(HWND hwnd) {
  MessageWindow* window;
  {
    std::lock_guard lock(tableLock);
    window = FindWindow(hwnd);
    if (!window || window->thread() != QThread::currentThread()) return false;
    windows.erase(hwnd);
  }
  delete window;  // drops the messages still queued for it
  return true;
}

bool IsWindow(HWND hwnd) {
  std::lock_guard lock(tableLock);
  return FindWindow(hwnd) != nullptr;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lock(tableLock);
  MessageWindow* window = FindWindow(hwnd);
  if (!window || index != 0) return 0;
  LONG_PTR old = window->extra;
  window->extra = value;
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard lock(tableLock);
  MessageWindow* window = FindWindow(hwnd);
  return window && index == 0 ? window->extra : 0;
}

bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Posting under the lock: the window cannot be destroyed between the lookup
  // and the post, and once it is destroyed its queued messages go with it.
  std::lock_guard lock(tableLock);
  MessageWindow* window = FindWindow(hwnd);
  if (!window) return false;
  const bool own = window->thread() == QThread::currentThread();
  QCoreApplication::postEvent(window, new MessageEvent(msg, wParam, lParam, own));
  return true;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PumpMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEvents(int timeoutMs) {
  // A transfer paced by posted messages waits once per chunk, and what it
  // waits for is its own next message. That is delivered straight away,
  // without asking the system about sockets and timers each time; every few
  // rounds a full pass gives them their turn.
  constexpr int kDirectRounds = 16;
  thread_local int directRounds = 0;
  if (ownMessagesQueued > 0 && directRounds < kDirectRounds) {
    ++directRounds;
    QCoreApplication::sendPostedEvents();
    return;
  }
  directRounds = 0;
  // What is pending needs no timer: creating, starting and stopping one for
  // each message would cost more than the message.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || dispatcher->processEvents(QEventLoop::AllEvents)) return;
  // processEvents(flags, ms) would not wait; a single-shot timer bounds the wait instead.
  QTimer wake;
  if (timeoutMs >= 0) {
    wake.setSingleShot(true);
    wake.start(timeoutMs);
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::uint32_t GetTickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<std::uint32_t>(clock.elapsed());
}

void Sleep(std::uint32_t ms) {
  if (ms == 0)
    QThread::yieldCurrentThread();
  else
    QThread::msleep(ms);
}

bool ApplicationTerminated() { return terminated; }
void SetApplicationTerminated(bool value) { terminated = value; }

ExceptionHandler SetApplicationExceptionHandler(ExceptionHandler handler) {
  ExceptionHandler old = std::move(CurrentExceptionHandler());
  CurrentExceptionHandler() = std::move(handler);
  return old;
}

void HandleApplicationException(const std::exception& e) {
  if (CurrentExceptionHandler()) CurrentExceptionHandler()(e);
}

}  // namespace platform
