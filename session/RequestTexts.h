#pragma once
// What the log and the message boxes say about a finished request, and the
// caption of a connected session's transfer window.

#include <cstdint>
#include <optional>
#include <string>

#include "ftp/FtpTypes.h"

// The request kind's name, as the log prints it; "unknown" outside the catalogue.
std::string LookupRequest(TFtpRequest kind);

namespace session {

// The message box a failed request shows (Error not 0), or none for the codes
// that need none.
std::optional<std::string> FailureMessage(std::uint16_t Error, const std::string& ErrorMessage);

// The transfer window's caption for a session with host.
std::string TransferWindowTitle(const std::string& host);

}  // namespace session
