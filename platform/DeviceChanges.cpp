/*
 * Keeps a list of message windows under one lock and, while the list is non-empty, a socket
 * notifier on the mount table whose events call AnnounceDeviceChange. Each announcement compares
 * the drive-letter mask with the last one announced, posts WM_DEVICECHANGE to every window, and
 * drops windows whose post fails. The watcher goes away once the list is empty.
 */
#include "platform/DeviceChanges.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Drives.h"
#include "platform/Messages.h"

namespace platform {
namespace {

std::mutex registryLock;
std::vector<HWND> windows;
DWORD announcedMask = 0;
QPointer<QSocketNotifier> watcher;

// The kernel marks /proc/self/mountinfo with a priority event when the mount
// table changes; reading the event resets it, so nothing is polled repeatedly.
void StartWatching() {
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  QObject* app = QCoreApplication::instance();
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Exception);
  if (app && app->thread() == QThread::currentThread()) notifier->setParent(app);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { AnnounceDeviceChange(); });
  QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
  watcher = notifier;
}

// Later, since the watcher may be the one announcing right now.
void StopWatchingWhenUnused() {
  if (!windows.empty() || !watcher) return;
  watcher->setEnabled(false);
  watcher->deleteLater();
  watcher = nullptr;
}

}  // namespace

void RegisterDeviceChangeWindow(HWND hwnd) {
  // Read before registryLock is taken, so the drive table's lock is never taken while registryLock
  // is held.
  const DWORD mask = GetLogicalDrives();
  std::lock_guard lock(registryLock);
  if (std::find(windows.begin(), windows.end(), hwnd) != windows.end()) return;
  if (windows.empty()) {
    announcedMask = mask;
    StartWatching();
  }
  windows.push_back(hwnd);
}

void UnregisterDeviceChangeWindow(HWND hwnd) {
  std::lock_guard lock(registryLock);
  std::erase(windows, hwnd);
  StopWatchingWhenUnused();
}

void AnnounceDeviceChange() {
  const DWORD mask = GetLogicalDrives();
  std::lock_guard lock(registryLock);
  std::vector<WPARAM> events;
  // Example: announced C and D (0xC), now C and E (0x14). 0x14 & ~0xC is 0x10, an arrival, and 0xC
  // & ~0x14 is 0x8, a removal, so two messages go out.
  if (mask & ~announcedMask) events.push_back(DBT_DEVICEARRIVAL);
  if (announcedMask & ~mask) events.push_back(DBT_DEVICEREMOVECOMPLETE);
  if (events.empty()) events.push_back(DBT_DEVNODES_CHANGED);
  announcedMask = mask;
  for (WPARAM event : events)
    std::erase_if(windows, [&](HWND hwnd) { return !PostMessageA(hwnd, WM_DEVICECHANGE, event, 0); });
  StopWatchingWhenUnused();
}

}  // namespace platform
