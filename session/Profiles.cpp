#include "session/Profiles.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "session/Base64.h"
#include "session/PasswordCipher.h"

namespace session {
namespace {

constexpr char kProfilesSection[] = "Profiles";
constexpr char kLastUsedSection[] = "LastUsed";
constexpr char kLastUsedKey[] = "Profile";
constexpr char kDefaultLocalDir[] = "C:\\";
constexpr int kDefaultPort = 21;

std::string NameKey(std::size_t position) { return "Name" + std::to_string(position); }

// Decimal with an optional sign, or hexadecimal after "0x" or "0X"; outer blanks
// are ignored. Nothing else, and nothing outside the integer range, is a number.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  int base = 10;
  bool negative = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t end = 0;
  const auto digits = platform::ReadDigits(text, end, base);
  if (!digits || end != text.size()) return std::nullopt;
  const std::int64_t value = negative ? -*digits : *digits;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The profile file's sections, read and written one value at a time.
class ProfileFile {
 public:
  explicit ProfileFile(const std::string& fileName) : fileName_(fileName) {}

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    return platform::GetPrivateProfileStringA(section, key, def, fileName_);
  }
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    return ParseInteger(ReadString(section, key, {})).value_or(def);
  }
  bool ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
  }

  void WriteString(const std::string& section, const std::string& key, const std::string& value) const {
    if (!platform::WritePrivateProfileStringA(section, key, value, fileName_)) ThrowUnwritable();
  }
  // The file's rights then keep everyone else out.
  void WriteSecret(const std::string& section, const std::string& key, const std::string& value) const {
    if (!platform::WritePrivateProfileSecretA(section, key, value, fileName_)) ThrowUnwritable();
  }
  void WriteInteger(const std::string& section, const std::string& key, std::int32_t value) const {
    WriteString(section, key, std::to_string(value));
  }
  void WriteBool(const std::string& section, const std::string& key, bool value) const {
    WriteString(section, key, value ? "1" : "0");
  }
  bool HasSection(const std::string& section) const { return platform::ProfileSectionExists(section, fileName_); }
  void EraseSection(const std::string& section) const {
    if (!platform::EraseProfileSection(section, fileName_)) ThrowUnwritable();
  }

 private:
  [[noreturn]] void ThrowUnwritable() const { throw ProfileError("Unable to write to " + fileName_); }

  const std::string& fileName_;
};

// The list's own section cannot hold a profile as well: the list's rewrite at
// exit would erase it.
void RequireProfileName(const std::string& name) {
  if (platform::FromAnsi(name).trimmed().compare(QLatin1String(kProfilesSection), Qt::CaseInsensitive) == 0)
    throw ProfileError("'" + name + "' cannot be a site profile name");
}

}  // namespace

std::string SiteList::Text() const {
  return ItemIndex >= 0 && static_cast<std::size_t>(ItemIndex) < Items.size() ? Items[ItemIndex] : std::string();
}

int SiteList::IndexOf(const std::string& name) const {
  const auto it =
      std::find_if(Items.begin(), Items.end(), [&](const std::string& item) { return platform::SameText(item, name); });
  return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

std::string ProfileName(const std::string& answer) {
  return platform::FromAnsi(answer).trimmed().toUpper().toStdString();
}

void LoadProfileList(ProfileView& view, const std::string& ProfileFileName) {
  const ProfileFile file(ProfileFileName);
  view.SiteCB.Items.clear();
  for (std::string name; !(name = file.ReadString(kProfilesSection, NameKey(view.SiteCB.Items.size()), {})).empty();)
    view.SiteCB.Items.push_back(name);
  const std::int32_t last = file.ReadInteger(kLastUsedSection, kLastUsedKey, 0);
  view.SiteCB.ItemIndex = last >= 0 && static_cast<std::size_t>(last) < view.SiteCB.Items.size() ? last : -1;
  ReadProfile(view, view.SiteCB.Text(), ProfileFileName);
}

void ReadProfile(ProfileView& view, const std::string& name, const std::string& ProfileFileName) {
  const ProfileFile file(ProfileFileName);
  view.HostNameEdit = file.ReadString(name, "HostName", {});
  view.InitialLocalDirEdit = file.ReadString(name, "InitialLocalDir", kDefaultLocalDir);
  view.InitialDirEdit = file.ReadString(name, "InitialDir", {});
  view.UserNameEdit = file.ReadString(name, "UserName", {});
  view.PasswordEdit = StrDecrypt(Base64Decode(file.ReadString(name, "Password", {})));
  view.PortEdit = std::to_string(file.ReadInteger(name, "Port", kDefaultPort));
  const bool stored = !name.empty() && file.HasSection(name);
  // Unchecked unless asked for: on Linux names differ by case. A site stored
  // without the key was stored while the box started checked.
  view.ForceLowerCB = file.ReadBool(name, "ForceLower", stored);
  view.AutoDirCB = file.ReadBool(name, "AutoDir", true);
  view.PassiveCB = file.ReadBool(name, "Passive", false);
  // A site stored without the key was plain. A value no choice stands for
  // (a hand-edited file) requires TLS rather than falling to plain text.
  const std::string encryption = file.ReadString(name, "Encryption", {});
  const auto choice = ParseInteger(encryption);
  view.EncryptionCB = encryption.empty() ? (stored ? 0 : kNewSiteEncryption)
                      : choice && *choice >= 0 && *choice <= 3 ? *choice
                                                                : kNewSiteEncryption;
}

void UpdateProfile(ProfileView& view, const std::string& ProfileFileName) {
  const ProfileFile file(ProfileFileName);
  SiteList& sites = view.SiteCB;
  std::string name = sites.Text();
  const bool asked = name.empty();
  if (asked) {
    name = ProfileName(platform::InputBox("New FTP Site", "Enter Site Profile Name", {}));
    if (name.empty()) name = "UNTITLED";
  }
  RequireProfileName(name);
  if (asked) {
    if (sites.IndexOf(name) < 0) sites.Items.push_back(name);
    sites.ItemIndex = sites.IndexOf(name);
    name = sites.Text();
  }
  // The first entry of that name, which a hand-edited list may hold twice.
  const int k = sites.IndexOf(name);

  file.WriteString(kProfilesSection, NameKey(static_cast<std::size_t>(k)), name);
  file.WriteString(name, "HostName", view.HostNameEdit);
  file.WriteString(name, "InitialLocalDir", view.InitialLocalDirEdit);
  file.WriteString(name, "InitialDir", view.InitialDirEdit);
  file.WriteString(name, "UserName", view.UserNameEdit);
  // The cipher's key is no secret: the file's rights are what protects the password.
  file.WriteSecret(name, "Password", Base64Encode(StrEncrypt(view.PasswordEdit)));
  const auto port = ParseInteger(view.PortEdit);
  if (!port) throw ProfileError("'" + view.PortEdit + "' is not a valid integer value");
  file.WriteInteger(name, "Port", *port);
  file.WriteBool(name, "ForceLower", view.ForceLowerCB);
  file.WriteBool(name, "AutoDir", view.AutoDirCB);
  file.WriteBool(name, "Passive", view.PassiveCB);
  file.WriteInteger(name, "Encryption", view.EncryptionCB);
  file.WriteInteger(kLastUsedSection, kLastUsedKey, k);
}

void SaveProfileList(ProfileView& view, const std::string& ProfileFileName) {
  const ProfileFile file(ProfileFileName);
  SiteList& sites = view.SiteCB;
  const std::string shown = sites.Text();
  file.EraseSection(kProfilesSection);

  // Dictionary order of the user's language; names equal but for case keep their order.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(sites.Items.begin(), sites.Items.end(), [&](const std::string& a, const std::string& b) {
    return collator.compare(platform::FromAnsi(a), platform::FromAnsi(b)) < 0;
  });
  sites.ItemIndex = shown.empty() ? -1 : sites.IndexOf(shown);

  for (std::size_t i = 0; i < sites.Items.size(); ++i) file.WriteString(kProfilesSection, NameKey(i), sites.Items[i]);
  file.WriteInteger(kLastUsedSection, kLastUsedKey, std::max(sites.ItemIndex, 0));
}

}  // namespace session
