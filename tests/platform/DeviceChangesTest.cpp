/*
 * Checks that AnnounceDeviceChange tells each registered window, through WM_DEVICECHANGE messages,
 * how the drive table changed since the last announcement. TempDrivesTest supplies drives that the
 * test adds, replaces and removes. Each Listener owns a MessageWindow and keeps the wParam of
 * every device change it receives. peers::Settle gives the posted messages time to arrive before
 * they are compared.
 */
#include "platform/DeviceChanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Messages.h"
#include "tests/support/EventWait.h"
#include "tests/platform/TempDrives.h"

using namespace platform;

namespace {

// A window that records the device changes it hears of.
struct Listener {
  std::vector<WPARAM> heard;
  MessageWindow window{[this](UINT msg, WPARAM w, LPARAM l) {
    // Only messages with a zero lParam are kept.
    if (msg == WM_DEVICECHANGE && l == 0) heard.push_back(w);
  }};
  HWND Handle() const { return window.Handle(); }
};

}  // namespace

using DeviceChanges = TempDrivesTest;

TEST_F(DeviceChanges, RegisteredWindowsHearOfDrivesThatComeAndGo) {
  const std::string c = AddDrive('C');
  auto w1 = std::make_unique<Listener>();
  Listener w2, w3;
  const std::vector<WPARAM>& first = w1->heard;
  const std::vector<WPARAM>& second = w2.heard;
  const std::vector<WPARAM>& outsider = w3.heard;
  RegisterDeviceChangeWindow(w1->Handle());
  RegisterDeviceChangeWindow(w2.Handle());
  RegisterDeviceChangeWindow(w2.Handle());  // twice still means one message

  AddDrive('E', DRIVE_REMOVABLE);
  AnnounceDeviceChange();
  peers::Settle(50);
  // A new letter gives DBT_DEVICEARRIVAL, once per window.
  EXPECT_EQ(first, std::vector<WPARAM>{DBT_DEVICEARRIVAL});
  EXPECT_EQ(second, std::vector<WPARAM>{DBT_DEVICEARRIVAL});

  // A volume exchanged: same letters.
  SetDrive({'E', Native("drive-E"), DRIVE_REMOVABLE, "OTHER", 42});
  UnregisterDeviceChangeWindow(w2.Handle());
  AnnounceDeviceChange();
  peers::Settle(50);
  // A new volume on a kept letter gives DBT_DEVNODES_CHANGED, and w2, now unregistered, hears
  // nothing new.
  EXPECT_EQ(first, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVNODES_CHANGED}));
  EXPECT_EQ(second.size(), 1u);

  // One letter gone and another come: both are told.
  RemoveDrive('E');
  AddDrive('F');
  w1.reset();  // forgotten without unregistering
  Listener w4;
  RegisterDeviceChangeWindow(w4.Handle());
  AnnounceDeviceChange();
  peers::Settle(50);
  // The arrival is expected before the removal.
  EXPECT_EQ(w4.heard, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}))
      << "measured from the last announcement, not from the registration";
  // w3 was never registered, so it hears nothing throughout.
  EXPECT_TRUE(outsider.empty());
  UnregisterDeviceChangeWindow(w4.Handle());
}
