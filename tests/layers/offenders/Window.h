// Offends the session layer: a window.
#include "windows/LoginForm.h"
