// Offends the session layer: a window's layout.
#include "ui_Transferunit.h"
