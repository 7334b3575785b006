#pragma once
// Site profiles in the profile file.
//
// The login window holds the current profile in its controls; the profile
// operations work on ProfileView, a plain copy of exactly those controls, so
// the window binds its controls to it and the operations run without widgets.

#include <string>
#include <vector>

#include "platform/Exception.h"

namespace session {

// A failed profile operation: a value that cannot be written or converted. The
// message is meant for the user.
class ProfileError : public Exception {
 public:
  using Exception::Exception;
};

// A drop-down list without typing: the name it shows is the selected item's.
struct SiteList {
  std::vector<std::string> Items;
  int ItemIndex = -1;  // -1: nothing selected

  std::string Text() const;
  // Position of name, compared without regard to case; -1 when missing.
  int IndexOf(const std::string& name) const;
};

// The encryption of a site not yet stored: explicit TLS, required.
constexpr int kNewSiteEncryption = 2;

// The login window's controls that hold the current profile, as they are when
// the window is created.
struct ProfileView {
  SiteList SiteCB;
  std::string HostNameEdit;
  std::string UserNameEdit;
  std::string PasswordEdit;  // clear text
  std::string PortEdit = "21";
  std::string InitialLocalDirEdit;
  std::string InitialDirEdit;
  bool ForceLowerCB = false;
  bool AutoDirCB = true;
  bool PassiveCB = false;  // a profile stored without it is active
  // The encryption drop-down's choice, stored as "Encryption": 0 plain FTP,
  // 1 TLS if the server offers it, 2 explicit TLS required, 3 implicit TLS
  // required (TFtpEncryption's order). A new site requires explicit TLS; a
  // site stored before the choice existed stays plain.
  int EncryptionCB = kNewSiteEncryption;
};

// The profile name a user's answer stands for: without outer blanks, upper case.
// Empty when the answer is blank.
std::string ProfileName(const std::string& answer);

// The operations below read and write ProfileFileName (platform::ProfileFilePath()
// in the program). The writing ones throw ProfileError and stop at the first
// value that cannot be stored; what they wrote before stays written, and the view
// keeps the changes made so far.

// At window creation: lists the profile names, selects the one last used and
// reads it into the view.
void LoadProfileList(ProfileView& view, const std::string& ProfileFileName);

// Reads profile name into the view's fields; a missing profile gives the defaults.
void ReadProfile(ProfileView& view, const std::string& name, const std::string& ProfileFileName);

// Stores the view's fields as the profile SiteCB shows, asking the user for a
// new profile's name first when it shows none, and remembers it as last used.
void UpdateProfile(ProfileView& view, const std::string& ProfileFileName);

// At window destruction: rewrites the list of names sorted without regard to
// case, and the position of the one shown as last used. Profile sections stay.
void SaveProfileList(ProfileView& view, const std::string& ProfileFileName);

}  // namespace session
