/*
 * Watches and inspects an X display through xcb. XConnection asks for substructure events on the
 * root window, so the mapping, creation, moves and destruction of top-level windows reach it.
 * ReadEvents drains those events into a list of mapped windows, a list of override-redirect
 * popups, a set of windows now shown and a position table. Every query calls ReadEvents first, and
 * a socket notifier also calls it from the event loop. FindWindow searches by exact title through
 * xdotool, and SaveScreenshot builds the screen from each visible window's image.
 */
#include "tests/support/XWindows.h"

#include <xcb/xcb.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/EventWait.h"
#include "tests/support/XvfbDisplay.h"

namespace peers {

namespace {

// A reply of xcb's, freed with it.
template <typename T>
struct Reply {
  // Owns a reply that xcb allocated with malloc and frees it with std::free. Copying is deleted so
  // a reply is never freed twice.
  explicit Reply(T* reply) : value(reply) {}
  ~Reply() { std::free(value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return value; }
  explicit operator bool() const { return value != nullptr; }
  T* value;
};

// Draws the mapped children of the window whose top left corner lies at
// origin on the screen, bottom to top, each as it looks: a window's own
// picture (which holds what a program drew into it) and then its children's.
void DrawChildren(xcb_connection_t* connection, xcb_window_t window, QPoint origin, const QRect& clip,
                  QPainter& painter) {
  const Reply tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  // A failed tree query draws nothing for this window or any window below it.
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  for (int i = 0; i < xcb_query_tree_children_length(tree.value); ++i) {
    const Reply attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, children[i]), nullptr));
    // Unmapped and input-only windows have no picture of their own and are skipped, together with
    // their children.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    const Reply geometry(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr));
    if (!geometry) continue;
    // Child geometry is relative to the parent's inside corner. For example, origin (100,50),
    // child at (10,20) with border 1 gives corner (111,71).
    const QPoint corner = origin + QPoint(geometry->x + geometry->border_width, geometry->y + geometry->border_width);
    // Clipped to the parent's visible part, and passed down so grandchildren are clipped too.
    const QRect visible = QRect(corner, QSize(geometry->width, geometry->height)).intersected(clip);
    if (visible.isEmpty()) continue;
    // Offset of the visible part inside the window, so only that part of the image is requested.
    const QPoint inside = visible.topLeft() - corner;
    const Reply image(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i], static_cast<std::int16_t>(inside.x()),
                      static_cast<std::int16_t>(inside.y()), static_cast<std::uint16_t>(visible.width()),
                      static_cast<std::uint16_t>(visible.height()), ~0u),
        nullptr));
    // True colour at 32 bits a pixel, as on Xvfb's screen of depth 24.
    const int bytes = visible.width() * visible.height() * 4;
    // The data length is checked before the data is wrapped. The QImage uses the reply's buffer in
    // place, so it is drawn while the reply is still alive.
    if (image && (image->depth == 24 || image->depth == 32) && xcb_get_image_data_length(image.value) >= bytes) {
      const QImage picture(xcb_get_image_data(image.value), visible.width(), visible.height(), visible.width() * 4,
                           QImage::Format_RGB32);
      painter.drawImage(visible.topLeft(), picture);
    }
    // Recursing after the parent is drawn lets the children paint over it.
    DrawChildren(connection, children[i], corner, visible, painter);
  }
}

}  // namespace

// The title is escaped and anchored, so "Open" does not match "Open File". The result is 0 on
// timeout, failure or no output, and the first id when several match.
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
  // Empty output splits into one empty element, whose toUInt gives 0.
  return ids.isEmpty() ? 0 : ids.first().trimmed().toUInt();
}

XConnection::XConnection(const XvfbDisplay& display) {
  connection_ = xcb_connect(display.Name().toLatin1().constData(), nullptr);
  // A failed connection gets no event subscription and no notifier; Connected reports it.
  if (!Connected()) return;
  // Top-level windows are the root's children: their mapping shows on the root.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  // The notifier drains events whenever the event loop sees the connection readable.
  events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

XConnection::~XConnection() {
  // The notifier goes before the disconnect, since its descriptor belongs to the connection.
  events_.reset();
  if (connection_) xcb_disconnect(connection_);
}

bool XConnection::Connected() const { return connection_ && !xcb_connection_has_error(connection_); }

// only_if_exists is 0, so the atom is created if needed. A failed request gives XCB_ATOM_NONE.
std::uint32_t XConnection::Atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t atom = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Sends the WM_DELETE_WINDOW client message that a window manager sends. With an empty event mask,
// X delivers it to the client that created the window.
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

// Used as a mark: PopupShownSince looks only at popups mapped after this count.
std::size_t XConnection::PopupsMapped() {
  ReadEvents();
  return popups_.size();
}

// Returns the first popup mapped after the mark that is still shown, or 0.
std::uint32_t XConnection::PopupShownSince(std::size_t mapped) {
  ReadEvents();
  for (std::size_t i = mapped; i < popups_.size(); ++i)
    if (shown_.contains(popups_[i])) return popups_[i];
  return 0;
}

// A window with no create or configure event recorded gives (0,0).
QPoint XConnection::Position(std::uint32_t window) {
  ReadEvents();
  const auto position = positions_.find(window);
  return position == positions_.end() ? QPoint() : position->second;
}

// Reads at most one word. The property exists exactly when its type is not XCB_ATOM_NONE.
bool XConnection::RootHasProperty(const char* name) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  const Reply property(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
  return property && property->type != XCB_ATOM_NONE;
}

// Walks the keycodes from the highest down and gives each character the next keycode whose keysyms
// are all zero. It returns true only if every character found one.
bool XConnection::AddKeys(const std::u32string& characters) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const Reply mapping(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
  if (!mapping) return false;
  const int perKey = mapping->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.value);
  auto character = characters.begin();
  for (int key = count - 1; key >= 0 && character != characters.end(); --key) {
    const bool unused = std::all_of(keysyms + key * perKey, keysyms + (key + 1) * perKey,
                                    [](xcb_keysym_t keysym) { return keysym == 0; });
    if (!unused) continue;
    // Latin-1 characters are their own keysyms, the others 0x1000000 above their code.
    const xcb_keysym_t keysym = *character < 0x100 ? *character : 0x1000000 + *character;
    std::vector<xcb_keysym_t> row(static_cast<std::size_t>(perKey), 0);
    // The first two columns are both set, so the key gives the same character with or without
    // Shift.
    row[0] = row[1] = keysym;
    xcb_change_keyboard_mapping(connection_, 1, static_cast<xcb_keycode_t>(setup->min_keycode + key),
                                static_cast<std::uint8_t>(perKey), row.data());
    ++character;
  }
  xcb_flush(connection_);
  return character == characters.end();
}

bool XConnection::SaveScreenshot(const QString& path) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  QImage picture(whole.size(), QImage::Format_RGB32);
  // Parts that no window covers stay black.
  picture.fill(Qt::black);
  {
    // The painter is scoped so it has finished before the image is saved.
    QPainter painter(&picture);
    DrawChildren(connection_, screen->root, QPoint(0, 0), whole, painter);
  }
  return picture.save(path, "PNG");
}

void XConnection::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // Masking with 0x7f drops the bit X sets on events that were sent with SendEvent.
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        mapped_.push_back(map->window);
        // Override-redirect windows, such as a drag's picture, bypass the window manager and are
        // recorded as popups.
        if (map->override_redirect) popups_.push_back(map->window);
        shown_.insert(map->window);
        break;
      }
      case XCB_CREATE_NOTIFY: {
        const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
        // Create and configure events both update the position, so it follows moves.
        positions_[create->window] = QPoint(create->x, create->y);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        positions_[configure->window] = QPoint(configure->x, configure->y);
        break;
      }
      // Unmap and destroy remove a window only from shown_. mapped_ and popups_ keep it, so marks
      // into popups_ stay valid.
      case XCB_UNMAP_NOTIFY:
        shown_.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
        break;
      case XCB_DESTROY_NOTIFY:
        shown_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
    }
    // Every event xcb returns is freed here, whatever its type.
    std::free(event);
  }
}

}  // namespace peers
