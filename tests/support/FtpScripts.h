#pragma once
// Script steps for the scripted server that tests of a whole session share.

#include <string>

#include "tests/support/FakeFtpServer.h"

// How the data connection is made.
enum class Mode { Active, Passive };

// The log-in of anna with the password "secret".
peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server);
// PORT (EPSV in passive mode), LIST and the listing sent over the data connection.
peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing,
                                    Mode mode = Mode::Active);
