/*
 * Tests SHGetFileInfoA against the small and large system image lists. With SHGFI_SYSICONINDEX the
 * call returns an image list handle, and both lists share one index table. With
 * SHGFI_USEFILEATTRIBUTES the index depends only on the name's extension and the attributes
 * passed. Without that flag the path must exist on disk. Drive roots under E: are found through a
 * native path resolver installed by the test, which also yields a display name.
 */
#include "platform/Icons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "platform/NativePath.h"

using namespace platform;

namespace {

// Asks for a small-list index chosen from the name and the attributes alone, so no file has to
// exist.
constexpr UINT kByName = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;

// iIcon is set to -1 beforehand, and any zero return from the call maps to -1.
int IconOf(const std::string& name, DWORD attributes = 0, UINT flags = kByName) {
  SHFILEINFOA info;
  info.iIcon = -1;
  return SHGetFileInfoA(name, attributes, &info, sizeof info, flags) ? info.iIcon : -1;
}

}  // namespace

TEST(Icons, SmallAndLargeSystemListsShareOneTable) {
  SHFILEINFOA info;
  // With SHGFI_SYSICONINDEX, the return value is the image list handle itself.
  auto* large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  auto* small =
      reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(large, small);
  EXPECT_EQ(info.iIcon, 0);
  EXPECT_EQ(large->IconSize(), 32);
  EXPECT_EQ(small->IconSize(), 16);

  const int text = IconOf("readme.txt");
  ASSERT_GT(text, 0);
  EXPECT_EQ(small->Count(), large->Count());
  EXPECT_EQ(small->Icon(text).availableSizes().value(0), QSize(16, 16));
  EXPECT_EQ(large->Icon(text).availableSizes().value(0), QSize(32, 32));
  // Valid indices run from 1 to Count() - 1, and indices outside that range give a null icon.
  EXPECT_TRUE(small->Icon(0).isNull()) << "index 0 is no icon";
  EXPECT_TRUE(small->Icon(small->Count()).isNull());
}

TEST(Icons, IndexDependsOnTheNamesTypeOnly) {
  const int text = IconOf("notes.txt");
  const int png = IconOf("picture.png");
  const int zip = IconOf("archive.zip");
  // A name without an extension and a 1504-character name still get a real index.
  for (int index : {text, png, zip, IconOf("no-extension"), IconOf(std::string(1500, 'n') + ".txt")})
    EXPECT_GT(index, 0);
  EXPECT_NE(text, png);
  EXPECT_NE(png, zip);
  EXPECT_EQ(IconOf("README.TXT"), text) << "extensions ignore case";
  // The folder part of the name plays no part in choosing the index.
  EXPECT_EQ(IconOf("C:\\DATA\\other.txt"), text);
  EXPECT_EQ(IconOf("never-created-anywhere.png"), png) << "the file does not have to exist";
  EXPECT_EQ(IconOf("x.png", 0, kByName & ~SHGFI_SMALLICON), png) << "an index is valid in both lists";
}

TEST(Icons, FoldersHaveAClosedAndAnOpenIcon) {
  // Attribute 0x10 marks the name as a folder. The folder gets a closed and an open icon, and both
  // differ from a file's icon for the same name.
  const int closed = IconOf("Windows", 0x10);
  const int open = IconOf("Windows", 0x10, kByName | SHGFI_OPENICON);
  EXPECT_GT(closed, 0);
  EXPECT_GT(open, 0);
  EXPECT_NE(closed, open);
  EXPECT_NE(closed, IconOf("Windows"));

  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("Sub"));
  QFile file(dir.path() + "/a.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("text\n");
  file.close();
  // Without SHGFI_USEFILEATTRIBUTES the path is looked up on disk, so a missing path makes the
  // call return 0.
  const UINT existing = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
  EXPECT_EQ(IconOf((dir.path() + "/Sub").toStdString(), 0, existing), closed);
  EXPECT_EQ(IconOf((dir.path() + "/Sub").toStdString(), 0, existing | SHGFI_OPENICON), open);
  EXPECT_EQ(IconOf((dir.path() + "/a.txt").toStdString(), 0, existing), IconOf("a.txt"));
  EXPECT_EQ(IconOf((dir.path() + "/missing.txt").toStdString(), 0, existing), -1) << "a missing path fails";
}

TEST(Icons, DriveRootsGetTheDriveIconAndADisplayName) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("STICK/DATA/Reports"));
  // Maps "E:\" paths under dir/STICK with forward slashes and returns an empty string for any
  // other path. The previous resolver is kept so that it can be put back at the end.
  auto old = SetNativePathResolver([&](const std::string& path) {
    if (path.size() < 3 || toupper(path[0]) != 'E' || path.substr(1, 2) != ":\\") return std::string();
    std::string native = dir.path().toStdString() + "/STICK/" + path.substr(3);
    for (char& c : native) c = c == '\\' ? '/' : c;
    return native;
  });
  SHFILEINFOA info;
  const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME;
  ASSERT_NE(SHGetFileInfoA("e:\\", 0, &info, sizeof info, flags), 0u);
  // The drive root's display name is its folder's name followed by the upper-case drive letter,
  // even though the path used "e:".
  EXPECT_EQ(info.szDisplayName, "STICK (E:)");
  const int drive = info.iIcon;
  EXPECT_GT(drive, 0);
  EXPECT_NE(drive, IconOf("x", 0x10));

  // A path with a trailing backslash below the root gets the plain folder icon and its last
  // component as its name.
  ASSERT_NE(SHGetFileInfoA("E:\\DATA\\Reports\\", 0, &info, sizeof info, flags), 0u);
  EXPECT_EQ(info.szDisplayName, "Reports");
  EXPECT_EQ(info.iIcon, IconOf("x", 0x10));

  // Q: has no mapping, so the call fails and leaves an empty display name.
  EXPECT_EQ(SHGetFileInfoA("Q:\\", 0, &info, sizeof info, flags), 0u) << "a drive that does not exist";
  EXPECT_EQ(info.szDisplayName, "");
  EXPECT_NE(SHGetFileInfoA("E:\\DATA", 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(info.szDisplayName, "DATA");
  SetNativePathResolver(old);
}
