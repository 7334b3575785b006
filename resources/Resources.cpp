#include "resources/Resources.h"

#include <QtGlobal>

// The resource initialiser is a global function, so it is called from outside
// any namespace. Calling it keeps the resources linked in from this library.
static void InitKavoResources() { Q_INIT_RESOURCE(kavo); }

namespace resources {

void Init() {
  static const bool initialised = (InitKavoResources(), true);
  (void)initialised;
}

}  // namespace resources
