// Saves a picture of the directory tree, drawn offscreen, for people to look
// at: kavo_dirtree_screen <folder>. The drives are temporary folders, so the
// picture is the same on every machine.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "controls/DirTree.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/Shares.h"

namespace {

// mkpath also makes every missing parent, so "Documents/Letters/2023" creates Documents and
// Letters too; a failure is ignored.
void MakeFolders(const QString& root, const QStringList& folders) {
  for (const QString& folder : folders) QDir().mkpath(root + "/" + folder);
}

// A file that cannot be opened is skipped without a word; empty content leaves an empty file.
void MakeFile(const QString& path, const QByteArray& content = {}) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir temp;
  // The drives point into temp, which is deleted when main returns, so the tree has to be drawn
  // before then.
  if (!temp.isValid() || !QDir().mkpath(out)) {
    std::fprintf(stderr, "cannot make the folders\n");
    return 1;
  }
  const QString c = temp.path() + "/System", d = temp.path() + "/Data", e = temp.path() + "/USB Stick",
                n = temp.path() + "/Server";
  MakeFolders(c, {"Documents/Invoices", "Documents/Letters/2023", "Music", "Pictures/Holidays/2023",
                  "Pictures/Holidays/2024", "Pictures/Family", "Program Files/Kavo", "Public/Shared files",
                  "RECYCLED/S-1-5-21", "Users/kavo", "Windows/system32"});
  MakeFile(c + "/autoexec.bat");
  MakeFolders(d, {"Archive", "Backups/2024", "projects"});
  MakeFolders(e, {"Photos"});
  MakeFolders(n, {"home", "www/htdocs"});
  // Only C and D get the last two fields. F's folder is never created, so that CD-ROM drive has
  // nothing behind it.
  platform::SetDrives({{'C', c.toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001},
                       {'D', d.toStdString(), platform::DRIVE_FIXED, "DATA", 0x1002},
                       {'E', e.toStdString(), platform::DRIVE_REMOVABLE, {}, {}},
                       {'F', (temp.path() + "/no disc").toStdString(), platform::DRIVE_CDROM, {}, {}},
                       {'N', n.toStdString(), platform::DRIVE_REMOTE, {}, {}}});
  platform::SetCurrentDirectoryA("C:\\");
  QDir().mkpath(temp.path() + "/usershares");
  // One share file whose path= line names C's Public folder, so the share overlay marks that
  // folder; the exports source is never created.
  MakeFile(temp.path() + "/usershares/public", "path=" + (c + "/Public").toUtf8() + "\n");
  platform::SetShareSources((temp.path() + "/usershares").toStdString(), (temp.path() + "/exports").toStdString());

  TDirTree tree;
  tree.setWindowTitle("Local");
  tree.resize(260, 430);
  tree.SetShowShareOverlay(true);
  tree.show();
  tree.OpenPath("C:\\DOCUMENTS");
  // FindNodeByPath is given the trailing backslash, and its result is used without a check, so the
  // OpenPath just before it must already have built that node.
  tree.FindNodeByPath("C:\\DOCUMENTS\\")->setExpanded(true);
  tree.OpenPath("C:\\PICTURES\\HOLIDAYS");
  tree.FindNodeByPath("C:\\PICTURES\\HOLIDAYS\\")->setExpanded(true);
  tree.OpenPath("D:\\");
  tree.FindNodeByPath("D:\\")->setExpanded(true);
  // Opened last, so this folder is the selection in the picture.
  tree.OpenPath("C:\\PICTURES\\HOLIDAYS\\2024");
  // Scrolling back to the top and running pending events means the picture starts at the first
  // drive, with layout finished.
  tree.scrollToTop();
  QApplication::processEvents();

  const QString file = out + "/dirtree.png";
  // Exits with 1 if the PNG cannot be written; on success it prints only the file's path.
  if (!tree.grab().save(file)) {
    std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", file.toLocal8Bit().constData());
  return 0;
}
