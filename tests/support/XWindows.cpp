#include "tests/support/XWindows.h"

#include <xcb/xcb.h>

#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>

#include "tests/support/EventWait.h"
#include "tests/support/XvfbDisplay.h"

namespace peers {

std::uint32_t FindWindow(const XvfbDisplay& display, const QString& title, int timeoutMs) {
  // xdotool waits for the window itself (--sync); the time limit is ours.
  QProcess search;
  search.setProcessEnvironment(display.ClientEnvironment());
  search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name",
                           "^" + QRegularExpression::escape(title) + "$"});
  if (!WaitUntil([&] { return search.state() == QProcess::NotRunning; }, timeoutMs)) {
    search.kill();
    search.waitForFinished();
    return 0;
  }
  if (search.exitStatus() != QProcess::NormalExit || search.exitCode() != 0) return 0;
  const QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
  return ids.isEmpty() ? 0 : ids.first().trimmed().toUInt();
}

XConnection::XConnection(const XvfbDisplay& display) {
  connection_ = xcb_connect(display.Name().toLatin1().constData(), nullptr);
  if (!Connected()) return;
  // Top-level windows are the root's children: their mapping shows on the root.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

XConnection::~XConnection() {
  events_.reset();
  if (connection_) xcb_disconnect(connection_);
}

bool XConnection::Connected() const { return connection_ && !xcb_connection_has_error(connection_); }

std::uint32_t XConnection::Atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t atom = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void XConnection::RequestClose(std::uint32_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("WM_PROTOCOLS");
  message.data.data32[0] = Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
}

const std::vector<std::uint32_t>& XConnection::MappedWindows() {
  ReadEvents();
  return mapped_;
}

bool XConnection::Shown(std::uint32_t window) {
  ReadEvents();
  return shown_.contains(window);
}

void XConnection::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        mapped_.push_back(window);
        shown_.insert(window);
        break;
      }
      case XCB_UNMAP_NOTIFY:
        shown_.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
        break;
      case XCB_DESTROY_NOTIFY:
        shown_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
    }
    std::free(event);
  }
}

}  // namespace peers
