// Offends the session layer: the platform's GUI part.
#include "platform/Shell.h"
