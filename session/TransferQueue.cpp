// The transfer queue's runs. A run advances through the request-done
// dispatcher; until the queue is filled by the transfer window's drops, no run
// has a next file.

#include "session/LoginForm.h"

void TForm1::UploadNext() {}

void TForm1::DownloadNext() {}
