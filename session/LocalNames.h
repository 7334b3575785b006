#pragma once
// Local file names in the transfer runs: the name part of a local path, a
// folder's path with its trailing backslash, and whether a name that a server
// listed may name a file in a local folder.

#include <optional>
#include <string>
#include <string_view>

// The folder with exactly one trailing backslash; an empty text stays empty.
std::string AppendSlash(const std::string& Dir);

namespace session {

// What follows the path's last backslash (or slash).
std::string FileNamePart(std::string_view path);

// The extension of the path's name part, dot included; empty when it has none.
std::string FileExtension(std::string_view path);

// Why a server's name cannot be used as a file name inside a local folder (it
// would name a file elsewhere, or none); nothing when it can.
std::optional<std::string> ForeignNameProblem(std::string_view name);

}  // namespace session
