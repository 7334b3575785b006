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
#include <utility>

#include "platform/RunGuarded.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {
namespace {

// A message posted on one thread is handled, or dropped, on its window's. Qt's
// queue orders the two with a lock of its own, which the thread sanitizer does
// not see; these tell it of the hand-over, so that what the poster wrote before
// posting (a lookup's result, say) counts as written before the handling.
#if defined(__SANITIZE_THREAD__)
void HandOver(void* message) { __tsan_release(message); }
void TakeOver(void* message) { __tsan_acquire(message); }
#else
void HandOver(void*) {}
void TakeOver(void*) {}
#endif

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
    HandOver(this);
  }
  // Delivered or dropped with its window, on the window's thread either way.
  ~MessageEvent() override {
    TakeOver(this);
    if (own) --ownMessagesQueued;
  }
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool own;
};

// The object behind a window handle, living on the window's thread.
class WindowObject : public QObject {
 public:
  explicit WindowObject(MessageWindow::Handler handler) : handler_(std::move(handler)) {}

  // Called once the handle is gone from the table: no message reaches the
  // handler any more. A window destroyed by its own handler goes when that
  // handler has returned, since the handler is still running. Not by a deferred
  // delete: the handler's own waits would deliver that, under its feet.
  void Release() {
    released_ = true;
    if (dispatching_ == 0) delete this;
  }

 protected:
  bool event(QEvent* e) override {
    TakeOver(e);
    if (e->type() != MessageEventType()) return QObject::event(e);
    if (released_) return true;
    auto* m = static_cast<MessageEvent*>(e);
    ++dispatching_;
    RunGuarded([&] { handler_(m->msg, m->wParam, m->lParam); });
    if (--dispatching_ == 0 && released_) delete this;
    return true;
  }

 private:
  MessageWindow::Handler handler_;
  int dispatching_ = 0;
  bool released_ = false;
};

// The windows of the process. The lock guards the table against posts from
// other threads; a window itself is only touched by its own thread.
std::mutex tableLock;
std::map<HWND, WindowObject*> windows;
std::atomic<HWND> nextHandle{1};
std::atomic<bool> terminated{false};

ExceptionHandler& CurrentExceptionHandler() {
  static ExceptionHandler handler = [](const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  };
  return handler;
}

WindowObject* FindWindow(HWND hwnd) {
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second;
}

}  // namespace

MessageWindow::MessageWindow(Handler handler) : handle_(nextHandle++) {
  auto* window = new WindowObject(std::move(handler));
  std::lock_guard lock(tableLock);
  windows.emplace(handle_, window);
}

MessageWindow::~MessageWindow() {
  WindowObject* window;
  {
    std::lock_guard lock(tableLock);
    window = FindWindow(handle_);
    windows.erase(handle_);
  }
  window->Release();  // drops the messages still queued for it
}

bool IsWindow(HWND hwnd) {
  std::lock_guard lock(tableLock);
  return FindWindow(hwnd) != nullptr;
}

bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Posting under the lock: the window cannot be destroyed between the lookup
  // and the post, and once it is destroyed its queued messages go with it.
  std::lock_guard lock(tableLock);
  WindowObject* window = FindWindow(hwnd);
  if (!window) return false;
  const bool own = window->thread() == QThread::currentThread();
  QCoreApplication::postEvent(window, new MessageEvent(msg, wParam, lParam, own));
  return true;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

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
