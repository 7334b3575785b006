#pragma once
// INI text with the rules of the Windows profile functions: section and key
// names compare without regard to case or surrounding blanks, the first
// occurrence of a name wins, every other line keeps its text and place, and the
// first write creates the file. A write replaces the whole file at once (a new
// file renamed over the old one), so a crash never leaves half a file.
//
// Values are 8-bit text: every byte but CR, LF and NUL survives a write and a
// read. A value whose outer blanks or quotes a reader would strip is written in
// double quotes, which the reader strips again. Paths go through ToNativePath.

#include <cstddef>
#include <string>

namespace platform {

// The longest value a read returns; longer values and defaults are cut.
constexpr std::size_t kProfileStringLimit = 2047;

// The value of key in section; defaultValue when the file, the section or the key is missing.
std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName);

// Sets key in section, adding the key (at the end of the section) or the section
// (at the end of the file) when missing. False when nothing was written: the file
// cannot be read or replaced, or a text cannot be stored as INI (CR, LF or NUL
// anywhere; a key that is empty, holds "=" or starts with "[", ";" or "#").
bool WritePrivateProfileStringA(const std::string& section, const std::string& key, const std::string& value,
                                const std::string& fileName);

// As WritePrivateProfileStringA, for a value that others must not read (a
// password): the file is afterwards readable and writable by its owner only,
// whatever rights it had before, also when it held the value already.
bool WritePrivateProfileSecretA(const std::string& section, const std::string& key, const std::string& value,
                                const std::string& fileName);

// The file holds a section of that name (which may hold no key).
bool ProfileSectionExists(const std::string& section, const std::string& fileName);

// Removes every section of that name with all its lines. A missing file or
// section is left as it is. False when the file cannot be read or replaced.
bool EraseProfileSection(const std::string& section, const std::string& fileName);

}  // namespace platform
