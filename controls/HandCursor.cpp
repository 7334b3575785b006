#include "controls/HandCursor.h"

#include <QPixmap>

#include "resources/Resources.h"

namespace controls {

QCursor HandPointer() {
  resources::Init();
  const QPixmap picture(":/URLHAND");
  // The fingertip is the hot spot.
  return picture.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(picture, 7, 0);
}

}  // namespace controls
