/*
 * Centres the window's frame on the available area of the screen it is on; a window with no screen
 * stays where it is.
 */
#include "controls/CentreOnScreen.h"

#include <QScreen>
#include <QWidget>

namespace controls {

void CentreOnScreen(QWidget& window) {
  if (const QScreen* shown = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(shown->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

}  // namespace controls
