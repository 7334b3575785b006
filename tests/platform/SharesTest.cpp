/*
 * Tests which folders count as shared. The answer comes from two sources: a folder of Samba
 * usershare files and an NFS exports file, both redirected to temporary copies. The fixture writes
 * one usershare and an exports file that uses quoting, line continuation, an octal escape and
 * comments. Lookups are made with Windows paths and must match only the exact folders named.
 */
#include "platform/Shares.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/TempDrives.h"

using namespace platform;

class Shares : public TempDrivesTest {
 protected:
  void SetUp() override {
    TempDrivesTest::SetUp();
    c_ = AddDrive('C');
    for (const char* f : {"/Public/Inner", "/Music Box", "/Films", "/tab\tname", "/Quiet", "/Plain"})
      MakeFolder(c_ + f);
    MakeFolder(Native("usershares"));
    // The usershare's path= line names C's Public folder, and its other keys only fill out the
    // file format.
    MakeFile(Native("usershares/public"), QByteArray("#VERSION 2\npath=") + c_.c_str() +
                                              "/Public\ncomment=\nusershare_acl=S-1-1-0:R\nguest_ok=n\n");
    QByteArray exports;
    // A path that appears only inside a comment line must not count as shared.
    exports += "# " + QByteArray(c_.c_str()) + "/Quiet  is only mentioned in a comment\n";
    // A quoted path is allowed to contain a space.
    exports += "\"" + QByteArray(c_.c_str()) + "/Music Box\" 192.168.0.0/24(ro)\n";
    // The backslash-newline continues the entry, so the host options arrive on the next line.
    exports += QByteArray(c_.c_str()) + "/Films \\\n   host(rw,sync)\n";
    // Leading blanks, the escape \011 standing for a tab inside the path, and a trailing comment
    // must all be handled.
    exports += "  " + QByteArray(c_.c_str()) + "/tab\\011name\thost(ro) # escaped tab\n";
    MakeFile(Native("exports"), exports);
    // SetShareSources redirects both lookups to the temporary files, and TearDown points them back
    // at the system locations so that later tests do not see these shares.
    SetShareSources(Native("usershares"), Native("exports"));
  }
  void TearDown() override {
    SetShareSources("/var/lib/samba/usershares", "/etc/exports");
    TempDrivesTest::TearDown();
  }
  std::string c_;
};

TEST_F(Shares, SharedFoldersAreThoseNamedByUserSharesAndExports) {
  struct Case {
    const char* path;
    bool shared;
  } cases[] = {
      {"C:\\PUBLIC", true},         {"C:\\PUBLIC\\", true},   {"C:\\MUSIC BOX", true},
      {"C:\\FILMS", true},          {"C:\\TAB\tNAME", true},  {"C:\\PUBLIC\\INNER", false},
      {"C:\\QUIET", false},         {"C:\\PLAIN", false},     {"C:\\", false},
      {"Q:\\PUBLIC", false},
  };
  // Only the named folder itself is shared, not its subfolder Inner. A trailing backslash and
  // upper-case spelling still match, and a drive with no folder (Q) gives false.
  for (const Case& k : cases) EXPECT_EQ(IsFolderShared(k.path), k.shared) << k.path;

  // Sources that do not exist mean nothing is shared, with no failure.
  SetShareSources(Native("no-such-folder"), Native("no-such-file"));
  EXPECT_FALSE(IsFolderShared("C:\\PUBLIC")) << "no sources, no shares";
}
