#pragma once
// Script steps for the scripted server that tests of a whole session share.

#include <optional>
#include <string>

#include "tests/support/FakeFtpServer.h"

// How the data connection is made.
enum class Mode { Active, Passive };

// The answer to FEAT of a server that offers nothing, and of one that offers
// MLSD (through MLST) and UTF-8 names besides SIZE and MDTM.
inline constexpr char kNoFeatures[] = "211 No extensions\r\n";
inline constexpr char kModernFeatures[] =
    "211-Features:\r\n MDTM\r\n MLST type*;size*;modify*;\r\n SIZE\r\n UTF8\r\n211 End\r\n";

// The log-in of anna with the password "secret", and the question for
// features that a connect asks after it, answered with the bytes given.
peers::FakeFtpServer& ScriptLogIn(peers::FakeFtpServer& server, const std::string& features = kNoFeatures);
// PORT, or EPSV in passive mode, for the next data connection.
peers::FakeFtpServer& ScriptDataPort(peers::FakeFtpServer& server, Mode mode = Mode::Active);
// The data port, the listing command (LIST or MLSD) and the listing sent over
// the data connection.
peers::FakeFtpServer& ScriptListing(peers::FakeFtpServer& server, const std::string& listing,
                                    Mode mode = Mode::Active, const std::string& command = "LIST");

// SIZE, PORT, RETR and the file's bytes; SIZE answers with their number unless told another.
peers::FakeFtpServer& ScriptRetrieve(peers::FakeFtpServer& server, const std::string& name, const std::string& bytes,
                                     std::optional<std::size_t> size = std::nullopt);
// PORT, STOR (or APPE) and the file's bytes received.
peers::FakeFtpServer& ScriptStore(peers::FakeFtpServer& server, const std::string& name,
                                  const std::string& command = "STOR");
