#pragma once
// A hidden window for tests: its messages go to a handler the test owns.

#include <functional>

#include "platform/Messages.h"

namespace testsupport {

using MessageHandler = std::function<void(platform::UINT, platform::WPARAM, platform::LPARAM)>;

// The window passes every message to *handler, which must outlive it.
platform::HWND MakeTestWindow(MessageHandler* handler);

}  // namespace testsupport
