#pragma once
// Window handlers run from Qt's signals; an exception must not reach Qt's event
// loop. RunGuarded hands it to the application exception handler instead, as a
// message dispatch does, and the program goes on.

#include <exception>
#include <stdexcept>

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

}  // namespace platform
