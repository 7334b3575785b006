#pragma once
// Names the user types for a new file or folder, checked before anything is
// sent to the server or made on the disk.

#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// Why the typed name cannot name an entry of the current folder (it names
// none, another folder, or would carry a second command); nothing when it can.
std::optional<std::string> TypedNameProblem(std::string_view name);

// The message that refuses a name for that reason.
std::string TypedNameMessage(const std::string& problem);

}  // namespace transfer
