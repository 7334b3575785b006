/*
 * Reads and edits INI profile files by loading the whole file as lines, parsing a line on demand
 * into a section header, an entry or other text, and writing the edited lines back. Load gives an
 * IniFile (empty when the file is missing, nullopt when it cannot be read). Sections and FindEntry
 * locate names, with the first match used. Writers change one line or insert lines, then Save
 * replaces the file through QSaveFile. Each public call loads the file afresh, and no state is
 * kept between calls.
 */
#include "platform/Ini.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/NativePath.h"

namespace platform {
namespace {

// UTF-8 byte order mark; Parse skips it on the first line only.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsBlankLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return Trim(line).empty();
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// A single quote character alone is not a quoted value, since at least two characters are needed.
bool QuotedByReader(std::string_view s) { return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front(); }

std::string StoredValue(std::string_view value) {
  // Example: " pw" would lose its blank to Trim, so it is stored as "\" pw\"" and ReadValue trims,
  // then strips the quotes back to " pw". An empty value is stored empty.
  const bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || QuotedByReader(value));
  return quote ? '"' + std::string(value) + '"' : std::string(value);
}

std::string_view ReadValue(std::string_view stored) {
  stored = Trim(stored);
  return QuotedByReader(stored) ? stored.substr(1, stored.size() - 2) : stored;
}

bool SameName(std::string_view a, std::string_view b) {
  return SameText(Trim(a), Trim(b));
}

// The explicit length 3 keeps the NUL in the set; a plain literal would stop before it.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

bool StorableKey(std::string_view key) {
  const auto name = Trim(key);
  // These leading characters would make Parse read the line as a header or a comment, and an "="
  // would split the name.
  return !name.empty() && name.find('=') == name.npos && name.front() != '[' && name.front() != ';' &&
         name.front() != '#' && !HasLineBreakOrNul(key);
}

struct Line {
  enum class Kind { Other, Section, Entry } kind = Kind::Other;
  std::string_view name;
  std::string_view value;  // as stored, for entries
};

Line Parse(std::string_view text, bool firstLine) {
  // Load splits on LF only, so the CR is dropped here before trimming.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (firstLine && text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  text = Trim(text);
  if (text.starts_with('[')) {
    const auto close = text.rfind(']');
    // The last "]" closes the name, so "[a]b]" names "a]b"; a header without "]" takes the rest of
    // the line.
    return {Line::Kind::Section, text.substr(1, close == text.npos ? text.npos : close - 1), {}};
  }
  // Comments and lines without "=" are Other and are kept untouched.
  if (text.starts_with(';') || text.starts_with('#')) return {};
  const auto equals = text.find('=');
  if (equals == text.npos) return {};
  // Splits at the first "=", so a value may hold "="; name and value stay untrimmed here, and
  // SameName and ReadValue trim them.
  return {Line::Kind::Entry, text.substr(0, equals), text.substr(equals + 1)};
}

// The file's lines without their line feeds (a CR before the feed stays, so
// untouched lines are written back byte for byte).
struct IniFile {
  std::string path;
  bool existed = false;
  std::vector<std::string> lines;
  std::string newLineEnd;  // "\r" when the file's lines end in CR LF

  Line ParseLine(std::size_t i) const { return Parse(lines[i], i == 0); }

  // [first, end) line ranges of the sections of that name, headers included.
  std::vector<std::pair<std::size_t, std::size_t>> Sections(std::string_view name) const {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (ParseLine(i).kind != Line::Kind::Section) continue;
      // A header of any name closes the range still open. Example: matching headers at 0 and 5,
      // another at 3, 7 lines: ranges {0,3} and {5,7}.
      if (!found.empty() && found.back().second == lines.size()) found.back().second = i;
      if (SameName(ParseLine(i).name, name)) found.emplace_back(i, lines.size());
    }
    return found;
  }

  // Index of the first entry of that key in the sections of that name.
  std::optional<std::size_t> FindEntry(std::string_view section, std::string_view key) const {
    for (const auto& [first, end] : Sections(section))
      for (std::size_t i = first + 1; i < end; ++i) {
        const Line line = ParseLine(i);
        // Earlier sections of the name win, then earlier lines, so later duplicates are never
        // read.
        if (line.kind == Line::Kind::Entry && SameName(line.name, key)) return i;
      }
    return std::nullopt;
  }

  void Insert(std::size_t at, std::string text) {
    // Appending newLineEnd gives an inserted line the same ending as the file's own lines.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), text + newLineEnd);
  }
};

// A missing file reads as empty; nullopt when the file exists but cannot be read.
std::optional<IniFile> Load(const std::string& fileName) {
  IniFile file;
  file.path = ToNativePath(fileName);
  if (file.path.empty()) return std::nullopt;
  const QString path = QString::fromStdString(file.path);
  const QFileInfo info(path);
  // existed stays false, so Save gives the new file owner-only rights.
  if (!info.exists()) return file;
  QFile in(path);
  // A folder or any other entry that is not a regular file counts as unreadable.
  if (!info.isFile() || !in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  file.existed = true;
  std::string_view rest(data.constData(), static_cast<std::size_t>(data.size()));
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    file.lines.emplace_back(rest.substr(0, end));
    // A last line without LF is kept; a trailing LF adds no empty line, since Save writes LF after
    // every line.
    rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
  }
  // Line endings are judged by the first line only.
  if (!file.lines.empty() && file.lines.front().ends_with('\r')) file.newLineEnd = "\r";
  return file;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file's rights let nobody but its owner at it.
bool OwnerOnly(const std::string& path) {
  constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther;
  return !(QFileInfo(QString::fromStdString(path)).permissions() & others);
}

// Writes the lines to a new file and renames it over the old one. A new file,
// and one that holds a secret, is readable by its owner only: the profile file
// holds passwords.
bool Save(const IniFile& file, bool secret) {
  QSaveFile out(QString::fromStdString(file.path));
  if (!out.open(QIODevice::WriteOnly)) return false;
  // Rights are set before any line is written.
  if (!file.existed || secret) out.setPermissions(kOwnerOnly);
  for (const auto& line : file.lines) {
    out.write(line.data(), static_cast<qint64>(line.size()));
    out.write("\n", 1);
  }
  // commit fails when a write failed, leaving the old file in place.
  return out.commit();
}

}  // namespace

std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName) {
  std::string value = defaultValue;
  if (const auto file = Load(fileName))
    if (const auto at = file->FindEntry(section, key)) value = ReadValue(file->ParseLine(*at).value);
  // Defaults are cut too: a 3000-byte default comes back as 2047 bytes.
  return value.substr(0, kProfileStringLimit);
}

namespace {

bool WriteValue(const std::string& section, const std::string& key, const std::string& value,
                const std::string& fileName, bool secret) {
  // Section names are checked only for line breaks and NUL; keys must also pass StorableKey.
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(value) || !StorableKey(key)) return false;
  auto file = Load(fileName);
  if (!file) return false;
  const std::string entry = std::string(Trim(key)) + '=' + StoredValue(value);
  if (const auto at = file->FindEntry(section, key)) {
    // An unchanged value skips the write, unless a secret must still narrow the rights of a file
    // others can reach.
    if (ReadValue(file->ParseLine(*at).value) == value && !(secret && !OwnerOnly(file->path))) return true;
    // Only the first matching entry changes; later duplicates stay.
    file->lines[*at] = entry + file->newLineEnd;
  } else if (const auto sections = file->Sections(section); !sections.empty()) {
    // After the section's last non-blank line, so blank lines stay before the next header.
    auto [first, end] = sections.front();
    while (end > first + 1 && IsBlankLine(file->lines[end - 1])) --end;
    file->Insert(end, entry);
  } else {
    // A blank line separates the new section from earlier text, unless the file is empty or
    // already ends blank.
    if (!file->lines.empty() && !IsBlankLine(file->lines.back())) file->Insert(file->lines.size(), "");
    // The trimmed name is written with its case as given.
    file->Insert(file->lines.size(), '[' + std::string(Trim(section)) + ']');
    file->Insert(file->lines.size(), entry);
  }
  return Save(*file, secret);
}

}  // namespace

bool WritePrivateProfileStringA(const std::string& section, const std::string& key, const std::string& value,
                                const std::string& fileName) {
  return WriteValue(section, key, value, fileName, false);
}

bool WritePrivateProfileSecretA(const std::string& section, const std::string& key, const std::string& value,
                                const std::string& fileName) {
  return WriteValue(section, key, value, fileName, true);
}

bool ProfileSectionExists(const std::string& section, const std::string& fileName) {
  const auto file = Load(fileName);
  return file && !file->Sections(section).empty();
}

bool EraseProfileSection(const std::string& section, const std::string& fileName) {
  auto file = Load(fileName);
  if (!file) return false;
  const auto sections = file->Sections(section);
  // No section to erase, so the file is left untouched, including when it is missing.
  if (sections.empty()) return true;
  // Ranges are erased from the last back, so the indexes of earlier ranges stay valid.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    file->lines.erase(file->lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                      file->lines.begin() + static_cast<std::ptrdiff_t>(it->second));
  return Save(*file, false);
}

}  // namespace platform
