// Offends the session layer: a control.
#include "controls/DirTree.h"
