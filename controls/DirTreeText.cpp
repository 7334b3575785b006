/*
 * Text helpers for the tree's paths: upper-casing without changing lengths, drive roots, drive
 * letter indexes, the current directory and volume serials.
 */
#include "controls/DirTreeText.h"

#include <QList>
#include <QString>

#include <cctype>
#include <string>

#include "platform/AnsiText.h"
#include "platform/Drives.h"
#include "platform/Paths.h"

namespace controls {

std::string UpperCase(const std::string& text) {
  // Character by character, so that no name changes its length (as "ß" would to "SS").
  const QString wide = platform::FromAnsi(text);
  // Text that round-trips through UTF-8 is treated as UTF-8; anything else is written back as
  // Latin-1.
  const bool utf8 = wide.toUtf8().toStdString() == text;
  std::u32string upper;
  for (char32_t c : wide.toUcs4()) {
    const char32_t u = QChar::toUpper(c);
    // In Latin-1 an upper-case form above 255 cannot be stored, so such a character keeps its case
    // (ÿ stays ÿ).
    upper += utf8 || u < 256 ? u : c;
  }
  const QString result = QString::fromUcs4(upper.data(), static_cast<qsizetype>(upper.size()));
  return utf8 ? result.toStdString() : result.toLatin1().toStdString();
}

std::string DriveRoot(char letter) {
  return {static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), ':', '\\'};
}

int LetterIndex(const std::string& path) {
  if (path.empty()) return -1;
  const int upper = std::toupper(static_cast<unsigned char>(path[0]));
  // "c:\DATA\" gives 2; an empty path or one starting with a non-letter gives -1.
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

std::string CurrentDirectory() {
  std::string buffer(platform::MAX_PATH, '\0');
  platform::DWORD length = platform::GetCurrentDirectoryA(static_cast<platform::DWORD>(buffer.size()), buffer.data());
  // When the buffer is too small, the call returns the size needed, including the terminator.
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = platform::GetCurrentDirectoryA(length, buffer.data());
    // The directory grew between the two calls; an empty result is returned.
    if (length >= buffer.size()) return {};
  }
  buffer.resize(length);
  return buffer;
}

platform::DWORD VolumeSerial(char letter, std::string* label) {
  char name[24] = {};
  platform::DWORD serial = 0;
  // The label is only looked for when it is wanted.
  if (!platform::GetVolumeInformationA(DriveRoot(letter).c_str(), label ? name : nullptr, label ? sizeof name : 0,
                                       &serial, nullptr, nullptr, nullptr, 0))
    return kNoVolume;
  // The label is copied only after the call succeeded; on failure it stays untouched.
  if (label) *label = name;
  return serial;
}

}  // namespace controls
