#include "platform/DeviceChanges.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Messages.h"
#include "tests/platform/TempDrives.h"

using namespace platform;

namespace {

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DEVICECHANGE && l == 0) reinterpret_cast<std::vector<WPARAM>*>(GetWindowLongPtrA(hwnd, 0))->push_back(w);
  return DefWindowProcA(hwnd, msg, w, l);
}

HWND RecordingWindow(std::vector<WPARAM>* log) {
  static const bool registered = [] {
    WNDCLASSA wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "KavoDeviceChangeTest";
    return RegisterClassA(wc) != 0;
  }();
  EXPECT_TRUE(registered);
  const HWND hwnd = CreateWindowExA(0, "KavoDeviceChangeTest", "", 0, 0, 0, 0, 0);
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(log));
  return hwnd;
}

void Drain() {
  for (int i = 0; i < 5; ++i) WaitForEvents(10);
}

}  // namespace

using DeviceChanges = TempDrivesTest;

TEST_F(DeviceChanges, RegisteredWindowsHearOfDrivesThatComeAndGo) {
  const std::string c = AddDrive('C');
  std::vector<WPARAM> first, second, outsider;
  const HWND w1 = RecordingWindow(&first), w2 = RecordingWindow(&second), w3 = RecordingWindow(&outsider);
  RegisterDeviceChangeWindow(w1);
  RegisterDeviceChangeWindow(w2);
  RegisterDeviceChangeWindow(w2);  // twice still means one message

  AddDrive('E', DRIVE_REMOVABLE);
  AnnounceDeviceChange();
  Drain();
  EXPECT_EQ(first, std::vector<WPARAM>{DBT_DEVICEARRIVAL});
  EXPECT_EQ(second, std::vector<WPARAM>{DBT_DEVICEARRIVAL});

  // A volume exchanged: same letters.
  SetDrive({'E', Native("drive-E"), DRIVE_REMOVABLE, "OTHER", 42});
  UnregisterDeviceChangeWindow(w2);
  AnnounceDeviceChange();
  Drain();
  EXPECT_EQ(first, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVNODES_CHANGED}));
  EXPECT_EQ(second.size(), 1u);

  // One letter gone and another come: both are told.
  RemoveDrive('E');
  AddDrive('F');
  DestroyWindow(w1);  // forgotten without unregistering
  std::vector<WPARAM> late;
  const HWND w4 = RecordingWindow(&late);
  RegisterDeviceChangeWindow(w4);
  AnnounceDeviceChange();
  Drain();
  EXPECT_EQ(late, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}))
      << "measured from the last announcement, not from the registration";
  EXPECT_TRUE(outsider.empty());
  UnregisterDeviceChangeWindow(w4);
  DestroyWindow(w2);
  DestroyWindow(w3);
  DestroyWindow(w4);
}
