#pragma once
// A test's view of the windows on an X display, as a user and a window
// manager have it: windows found by their titles (xdotool), the order in which
// top-level windows appear, the close request a window manager sends
// (WM_DELETE_WINDOW), what the screen shows, and the keyboard's layout, all
// over the X protocol.

#include <QPoint>
#include <QSocketNotifier>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace peers {

class XvfbDisplay;

// The visible window titled exactly title, waiting for it up to timeoutMs
// inside the event loop; 0 when none appears in time.
std::uint32_t FindWindow(const XvfbDisplay& display, const QString& title, int timeoutMs);

class XConnection {
 public:
  explicit XConnection(const XvfbDisplay& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool Connected() const;
  // What a window manager sends when the user closes a window: a
  // WM_PROTOCOLS client message naming WM_DELETE_WINDOW.
  void RequestClose(std::uint32_t window);
  // The top-level windows mapped since this connection was made, in order.
  const std::vector<std::uint32_t>& MappedWindows();
  // The window is mapped now (it was mapped since this connection was made,
  // and not unmapped or destroyed since).
  bool Shown(std::uint32_t window);
  // Windows that programs map themselves, past the window manager: menus,
  // drop-down lists, the picture that follows the pointer in a drag. The
  // number mapped so far, and the first one mapped after that many that
  // still shows (0 when none does).
  std::size_t PopupsMapped();
  std::uint32_t PopupShownSince(std::size_t mapped);
  // Where a top-level window's corner is on the screen, as last moved.
  QPoint Position(std::uint32_t window);
  // The root window has the property: a window manager announces itself with
  // _NET_SUPPORTING_WM_CHECK, the accessibility bus with AT_SPI_BUS.
  bool RootHasProperty(const char* name);
  // Gives each character a key of its own in the keyboard's layout (on a key
  // that has none yet), so that it can be typed like any other and every
  // program started afterwards reads it the same way.
  bool AddKeys(const std::u32string& characters);
  // Saves what the screen shows as a PNG file: every window as it looks, the
  // higher ones over the lower.
  bool SaveScreenshot(const QString& path);

 private:
  std::uint32_t Atom(const char* name);
  void ReadEvents();

  xcb_connection_t* connection_ = nullptr;
  std::unique_ptr<QSocketNotifier> events_;
  std::vector<std::uint32_t> mapped_;
  std::vector<std::uint32_t> popups_;
  std::set<std::uint32_t> shown_;
  std::map<std::uint32_t, QPoint> positions_;
};

}  // namespace peers
