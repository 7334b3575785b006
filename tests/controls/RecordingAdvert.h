#pragma once
// The stand-in banner library's own exports, for the tests that drive the
// banner control against it. They find them in the library that the control
// loaded ("advert.dll" beside the test program).

#include <cstdint>

extern "C" {
// The calls to the sixteen entry points so far, one line each, such as
// "_Startup(0, 202, 1, 0x5)" or "_Paint(468x60, 1872, 0, 0)".
using RecordedCallsProc = const char* (*)();
// Forgets the calls, callbacks and context, and makes every entry point answer 1 again.
using ResetRecordingProc = void (*)();
// What the named entry point answers from now on.
using SetRecordedResultProc = void (*)(const char* name, std::uint16_t result);
// What "_IsConnectOkay" and "_GetStatus" fill in.
using SetRecordedWordProc = void (*)(std::uint32_t word);
// The module handle that "_Startup" got, and the pointer handed over with a
// callback (0 repaint, 1 network request, 2 recorded).
using RecordedModuleProc = void* (*)();
using RecordedCallbackDataProc = void* (*)(int which);
// Calls a callback from a thread of its own and waits for that thread.
using RaiseFromThreadProc = void (*)(int which);
}
