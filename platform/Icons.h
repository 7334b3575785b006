#pragma once
// The shell's file information: the system image lists and display names.
// One shared table holds an icon per file type (taken from the MIME database
// and the icon theme, with Qt's standard icons where the theme has none);
// index 0 means "no icon". The small and the large list show the same table at
// 16 and 32 pixels, so an index is valid in both.

#include <QIcon>

#include <string>

#include "platform/WinTypes.h"

namespace platform {

class SystemImageList {
 public:
  explicit SystemImageList(int iconSize) : iconSize_(iconSize) {}
  int IconSize() const { return iconSize_; }
  // Entries so far, index 0 included; new file types add entries.
  int Count() const;
  // The icon at this list's size; a null icon for 0 and for unknown indexes.
  QIcon Icon(int index) const;

 private:
  int iconSize_;
};
using HIMAGELIST = SystemImageList*;

struct SHFILEINFOA {
  int iIcon = 0;
  std::string szDisplayName;
};

constexpr UINT SHGFI_LARGEICON = 0x0;
constexpr UINT SHGFI_SMALLICON = 0x1;
constexpr UINT SHGFI_OPENICON = 0x2;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;
constexpr UINT SHGFI_DISPLAYNAME = 0x200;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// Fills info for path (Windows or native form). With SHGFI_USEFILEATTRIBUTES only
// the name counts, its extension's type or a folder when fileAttributes holds
// 0x10, and nothing is touched; otherwise the path must exist, and a drive root
// ("X:\") gets the drive icon and the display name "label (X:)", where label is
// the volume's label when the drive's folder is a mount point, else the folder's
// name. The display name of anything else is its last component.
// With SHGFI_SYSICONINDEX the result is the small (SHGFI_SMALLICON) or large
// system list as a DWORD_PTR (reinterpret_cast it to HIMAGELIST) and iIcon is
// set; an empty path just gives the list. Otherwise the result is non-zero on
// success. Failure gives 0. infoSize is accepted for the callers' sake.
DWORD_PTR SHGetFileInfoA(const std::string& path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize,
                         UINT flags);

}  // namespace platform
