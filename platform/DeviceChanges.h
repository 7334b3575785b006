#pragma once
// WM_DEVICECHANGE for the windows that ask for it: posted when the kernel's
// mount table changes (drives come and go, media are exchanged) and when a
// test announces a change of its drive table.

#include "platform/WinTypes.h"

namespace platform {

constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Adds a message window (platform/Messages.h) to those told of device changes.
// Watching the mount table runs on the event loop of the thread that registers
// the first window, for as long as a window stays registered; a destroyed window
// is forgotten.
void RegisterDeviceChangeWindow(HWND hwnd);
void UnregisterDeviceChangeWindow(HWND hwnd);

// Posts WM_DEVICECHANGE to every registered window, lParam 0. wParam is
// DBT_DEVICEARRIVAL when drive letters appeared since the last announcement,
// DBT_DEVICEREMOVECOMPLETE when letters went (one message each when both
// happened), else DBT_DEVNODES_CHANGED.
void AnnounceDeviceChange();

}  // namespace platform
