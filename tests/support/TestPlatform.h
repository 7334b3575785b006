#pragma once
// The test doubles that the test main installs for every test: answers are
// queued, launches recorded and host names added here, and all of them are
// cleared before each test.

#include "tests/support/NameTable.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/ScriptedDialogs.h"

testsupport::ScriptedDialogs& TestDialogs();
testsupport::RecordingShell& TestShell();
testsupport::NameTable& TestNames();
