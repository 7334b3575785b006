#pragma once
// The dialogs and shell that the test main installs for every test: answers are
// queued and launches recorded here, and both are cleared before each test.

#include "platform/RecordingShell.h"
#include "platform/ScriptedDialogs.h"

platform::ScriptedDialogs& TestDialogs();
platform::RecordingShell& TestShell();
