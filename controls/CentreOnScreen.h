#pragma once

class QWidget;

namespace controls {

// Moves a window so that its frame is centred on the screen it is shown on.
void CentreOnScreen(QWidget& window);

}  // namespace controls
