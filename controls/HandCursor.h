#pragma once
// The program's hand pointer: the cursor "URLHAND" from its resources, shown
// by every control that points at something to click (links, the banner).

#include <QCursor>

namespace controls {

QCursor HandPointer();

}  // namespace controls
