/*
 * Checks a typed name for blankness, then line breaks, then with session::ForeignNameProblem, and
 * words any problem found as a refusal.
 */
#include "windows/TypedNames.h"

#include "session/LocalNames.h"

namespace transfer {

std::optional<std::string> TypedNameProblem(std::string_view name) {
  // A name of spaces only, or of no characters, counts as empty.
  if (name.find_first_not_of(' ') == std::string_view::npos) return "the name is empty";
  if (name.find_first_of("\r\n") != std::string_view::npos) return "the name holds a line break";
  return session::ForeignNameProblem(name);
}

std::string TypedNameMessage(const std::string& problem) { return "Choose another name: " + problem + "."; }

}  // namespace transfer
