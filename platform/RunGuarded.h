#pragma once
// Window handlers run from Qt's signals; an exception must not reach Qt's event
// loop. RunGuarded hands it to the application exception handler instead, as a
// message dispatch does, and the program goes on.

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/Messages.h"

namespace platform {

template <class Handler>
void RunGuarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    HandleApplicationException(e);
  } catch (...) {
    HandleApplicationException(std::runtime_error("Unknown exception"));
  }
}

// Runs the handler, guarded, from the event loop once the event now being
// handled has returned: a menu's key or click, a drop. What the handler starts
// (a dialog, a wait for the server) lets messages through, and those may
// destroy the menu or end the drag whose own code would still be on the stack.
// Nothing runs when Context is gone by then.
template <class Handler>
void RunGuardedLater(QObject* Context, Handler handler) {
  QMetaObject::invokeMethod(
      Context, [handler = std::move(handler)]() mutable { RunGuarded(handler); }, Qt::QueuedConnection);
}

}  // namespace platform
