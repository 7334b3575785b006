#include "session/LocalNames.h"

std::string AppendSlash(const std::string& Dir) {
  return Dir.empty() || Dir.back() == '\\' ? Dir : Dir + '\\';
}

namespace session {

std::string FileNamePart(std::string_view path) {
  const auto separator = path.find_last_of("\\/");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string FileExtension(std::string_view path) {
  const std::string name = FileNamePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::optional<std::string> ForeignNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is \"" + std::string(name) + "\"";
  if (name.find('/') != std::string_view::npos) return "the name holds \"/\"";
  if (name.find('\\') != std::string_view::npos) return "the name holds \"\\\"";
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return "the name begins with a drive";
  if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
  return std::nullopt;
}

}  // namespace session
