#pragma once
// Whether a folder is shared on the network: named by a Samba user share or by
// an NFS export.

#include <string>
#include <string_view>

namespace platform {

// path in the system's form (platform/Paths.h). Only the shared folder itself
// counts, not the folders below it.
bool IsFolderShared(std::string_view path);

// Where the shares are read from: the Samba user shares folder
// (/var/lib/samba/usershares) and the exports file (/etc/exports). Tests point
// these at files of their own.
void SetShareSources(const std::string& usersharesFolder, const std::string& exportsFile);

}  // namespace platform
