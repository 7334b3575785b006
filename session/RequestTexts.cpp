/*
 * Turns a finished request's kind and failure code into the text of the log and the message boxes.
 */
#include "session/RequestTexts.h"

std::string LookupRequest(TFtpRequest kind) {
  const std::string name = FtpRequestName(kind);
  return name.empty() ? "unknown" : name;
}

namespace session {

std::optional<std::string> FailureMessage(std::uint16_t Error, const std::string& ErrorMessage) {
  const std::string quoted = "Error =  (" + ErrorMessage + ")";
  switch (Error) {
    case 226:
    case 426:
    // These codes show no box; the caller has still recorded and shown the error.
    case 550: return std::nullopt;
    case 421:
    // When the server sent a message, the box quotes it instead of the fixed text.
    case 500: return ErrorMessage.empty() ? "Too many connections on this account. Goodbye." : quoted;
    case 501: return ErrorMessage.empty() ? "Error: Ratio exceeded. " : quoted;
    case 10061: return "Error: Could not connect to host. ";
    default: return quoted;
  }
}

std::string TransferWindowTitle(const std::string& host) {
  return "Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  " + host;
}

}  // namespace session
