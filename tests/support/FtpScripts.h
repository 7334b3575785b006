#pragma once
// Script steps for the scripted server that tests of a whole session share.

#include <optional>
#include <string>

#include "tests/support/FakeFtpServer.h"

// How the data connection is made.
enum class Mode { Active, Passive };

// The log-in of anna with the password "secret".
peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server);
// PORT (EPSV in passive mode), LIST and the listing sent over the data connection.
peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing,
                                    Mode mode = Mode::Active);

// SIZE, PORT, RETR and the file's bytes; SIZE answers with their number unless told another.
peers::FakeFtpServer& ScriptRetrieve(peers::FakeFtpServer& server, const std::string& name, const std::string& bytes,
                                     std::optional<std::size_t> size = std::nullopt);
// PORT, STOR (or APPE) and the file's bytes received.
peers::FakeFtpServer& ScriptStore(peers::FakeFtpServer& server, const std::string& name,
                                  const std::string& command = "STOR");
