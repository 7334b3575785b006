// The user's flows, each from the start of the program to its end through its
// windows and its real dialogs, each checking what arrived on disk or on the
// server and what the windows show.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <map>

#include "session/Profiles.h"
#include "tests/e2e/UserFlow.h"
#include "tests/support/DemoServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/PortReservation.h"
#include "tests/support/PyFtpdServer.h"

namespace {

// How long one transfer may take to reach its expected bytes.
constexpr int kTransferMs = 120000;

// A missing or unreadable file reads as the bytes "<missing>", so a comparison fails with a
// visible value instead of matching an empty file.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fails with the path when the file cannot be opened or not every byte is written; daysOld dates
// the modification time that many days before now.
void Write(const QString& path, const QByteArray& bytes, int daysOld = 0) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
      << path.toStdString();
  if (daysOld > 0) {
    // Written out first, or the write at closing would date it now.
    ASSERT_TRUE(file.flush());
    // For example, a daysOld of 60 leaves a file that reads as two months old.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
  }
}

// The same size and seed always give the same bytes, so the test can rebuild what it expects; each
// byte is drawn from 0 to 255.
QByteArray Random(int size, quint32 seed) {
  QRandomGenerator generator(seed);
  QByteArray bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

// Polls the whole file until it equals expected; a partly written file simply does not match yet.
bool WaitForBytes(const QString& path, const QByteArray& expected, int timeoutMs = kTransferMs) {
  return peers::WaitUntil([&] { return Bytes(path) == expected; }, timeoutMs);
}

// QFileInfo reports 0 for a file that does not exist.
qint64 Size(const QString& path) { return QFileInfo(path).size(); }

bool Exists(const QString& path) { return QFileInfo::exists(path); }

// The files of a local folder, sorted.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Sorts a copy, leaving the caller's list untouched.
QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

// The names of the remote list's files; a link may show its target after
// " -> ", which is left off here.
QStringList RemoteFiles(const ProgramScreen& s) {
  QStringList names;
  // For example, "link -> notes.txt" gives "link"; a name without the separator is kept whole.
  for (const QString& name : s.Names(s.RemoteList())) names << name.section(" -> ", 0, 0);
  return names;
}

// The remote list's item of a file, by its name without a link's target.
int RemoteFile(const ProgramScreen& s, const QString& name) {
  for (const QString& shown : s.Names(s.RemoteList()))
    if (shown.section(" -> ", 0, 0) == name) return s.Item(s.RemoteList(), shown);
  return -1;
}

// The entries of a view's rows that are among names, in the order shown.
QStringList Order(const QStringList& shown, const QStringList& names) {
  QStringList order;
  // Keeps the order of shown and drops every name not in names. For example, shown b, x, a with
  // names a, b gives b, a.
  for (const QString& name : shown)
    if (names.contains(name)) order << name;
  return order;
}

// The menus' entries as shown, each key after a tab; ChooseFromMenu compares these whole and in
// order.
const QStringList kRemoteListMenu{"Download",   "Rename\tF2",    "Delete\tDel",
                                  "New folder", "Remove folder", "Refresh\tF5"};
// In the tree's menu Del belongs to Remove folder, while the remote list gives it to Delete.
const QStringList kRemoteTreeMenu{"Download",   "Rename\tF2",         "Delete",
                                  "New folder", "Remove folder\tDel", "Refresh\tF5"};
const QStringList kLocalListMenu{"Upload", "Open\tEnter", "Rename\tF2", "Delete\tDel", "New folder", "Refresh\tF5"};

// 1. Start without arguments; in the login window choose the site, connect,
// and close the login window.
TEST_F(UserFlow, LoginChoosesTheSiteConnectsAndIsClosed) {
  // The demo server is added first and the unreachable site second, so the login window starts on
  // the unreachable one.
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  // Another site, shown first, where nothing answers: the user tries it, then picks the demo's.
  peers::PortReservation closed;
  std::string error;
  // Reserve fills error when no port can be had.
  ASSERT_TRUE(closed.Reserve(error)) << error;
  ASSERT_TRUE(AddSite("ARCHIVE", closed.Port(), "nobody", "none"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();

  // The site shown first is recognised by its user name, nobody, which belongs to ARCHIVE.
  ASSERT_TRUE(See(
      "the login window with the site last used",
      [](const ProgramScreen& s) {
        const int login = s.LoginWindow();
        return s.Field(login, "User Name") >= 0 && s.At(s.Field(login, "User Name")).text == "nobody";
      },
      kStartMs));
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "Connect")));
  // The message must match exactly, trailing space included.
  ASSERT_TRUE(Answer("Error: Could not connect to host. ", "OK"));
  // A failed connect must leave the login window open and the session unconnected.
  ASSERT_TRUE(See("the login window still there", [](const ProgramScreen& s) {
    return s.LoginWindow() >= 0 && s.Status() != "Connected";
  }));
  // This time the user picks DEMO from the drop-down before connecting.
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));
  // The tree's first item is the host, followed by the root's folders; the root's only file shows
  // in the list.
  EXPECT_EQ(screen.Items(screen.RemoteTree()), (QStringList{"127.0.0.1", "docs", "pictures", "software", "upload"}));
  EXPECT_EQ(screen.Names(screen.RemoteList()), QStringList{"readme.txt"});
  EXPECT_TRUE(screen.Log().contains("Done (request=ConnectAsync  error code=0)"));
  // After a successful connect the last-error panel is empty.
  EXPECT_EQ(screen.LastError(), "");
  Screenshot("last-step");

  // Connecting saved the site chosen as the one last used.
  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile().toStdString());
  EXPECT_EQ(view.SiteCB.Text(), "DEMO");
}

// 2. Browse the remote tree with clicks and keys, sort and widen the lists;
// download by dragging remote files onto the local list, upload by dragging
// local files onto the remote list.
TEST_F(UserFlow, BrowseThenDownloadAndUploadByDragging) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  // The demo server's docs folder on disk; files written here appear in its listing.
  const QString docs = server.LocalPath("/docs/");
  // Sizes whose order as numbers is not their order as text, dates out of name order.
  Write(docs + "a-large.txt", QByteArray(100, 'a'), 3);
  Write(docs + "b-small.txt", QByteArray(8, 'b'), 2 * 365);
  Write(docs + "c-mid.txt", QByteArray(10, 'c'), 60);
  // A link to a file, which the demo server lists (with MLSD) as the file it leads to.
  std::filesystem::create_symlink("notes.txt", (docs + "link-to-notes").toStdString());
  // The user's own files, in the folder the site starts in.
  Write(LocalPath("downloads/Mixed Case.TXT"), "Names keep their case.\n");
  // The user's own files, in the folder the site starts in locally.
  Write(LocalPath("downloads/report.txt"), "A report.\n");
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));

  // A newcomer tries the Download button first.
  ASSERT_TRUE(Click(screen.Button("Download")));
  // The button only answers with how to download.
  ASSERT_TRUE(Answer("Drag and drop file.", "OK"));

  // Browsing: a click, then the arrow keys.
  const QStringList docsFiles{"a-large.txt", "b-small.txt", "c-mid.txt", "empty.txt", "link-to-notes", "notes.txt"};
  // Each call captures files by value and gives a condition that compares sorted names, ignoring
  // link targets.
  const auto showsFiles = [&](const QStringList& files) {
    return [files](const ProgramScreen& s) { return Sorted(RemoteFiles(s)) == Sorted(files); };
  };
  ASSERT_TRUE(Click(screen.Item(screen.RemoteTree(), "docs")));
  ASSERT_TRUE(See("the files of docs", showsFiles(docsFiles)));
  // Down moves the tree's selection to the next folder and the list follows it, through docs,
  // pictures and software; Up walks back.
  ASSERT_TRUE(Keys({"Down"}));
  ASSERT_TRUE(See("the files of pictures", showsFiles({"photo.jpg"})));
  ASSERT_TRUE(Keys({"Down"}));
  ASSERT_TRUE(See("the files of software", showsFiles({"big-image.iso", "tool-1.0.zip"})));
  ASSERT_TRUE(Keys({"Up"}));
  ASSERT_TRUE(See("the files of pictures again", showsFiles({"photo.jpg"})));
  ASSERT_TRUE(Keys({"Up"}));
  ASSERT_TRUE(See("the files of docs again", showsFiles(docsFiles)));

  // Sorting by a column's header, both ways: sizes as numbers, dates in time order.
  const QStringList bySize{"empty.txt", "b-small.txt", "c-mid.txt", "a-large.txt", "link-to-notes", "notes.txt"};
  // Only the three back-dated files are checked for date order, oldest first.
  const QStringList byDate{"b-small.txt", "c-mid.txt", "a-large.txt"};
  // Order checks only the relative order of names, so the other rows may sit anywhere.
  const auto sortedAs = [](const QStringList& names, const QStringList& order) {
    return [names, order](const ProgramScreen& s) { return Order(RemoteFiles(s), names) == order; };
  };
  QStringList bySizeDown = bySize;
  std::reverse(bySizeDown.begin(), bySizeDown.end());
  // The first click on a header sorts ascending and the second descending.
  ASSERT_TRUE(Click(screen.Header(screen.RemoteList(), "Size")));
  EXPECT_TRUE(See("the files by size, smallest first", sortedAs(bySize, bySize)));
  ASSERT_TRUE(Click(screen.Header(screen.RemoteList(), "Size")));
  EXPECT_TRUE(See("the files by size, largest first", sortedAs(bySize, bySizeDown)));
  ASSERT_TRUE(Click(screen.Header(screen.RemoteList(), "Modified")));
  EXPECT_TRUE(See("the files by date, oldest first", sortedAs(byDate, byDate)));
  ASSERT_TRUE(Click(screen.Header(screen.RemoteList(), "Modified")));
  EXPECT_TRUE(
      See("the files by date, newest first", sortedAs(byDate, QStringList{"a-large.txt", "c-mid.txt", "b-small.txt"})));
  ASSERT_TRUE(Click(screen.Header(screen.RemoteList(), "Name")));
  // docsFiles is in name order, so after sorting by name the whole list must equal it.
  EXPECT_TRUE(See("the files by name", [&](const ProgramScreen& s) { return RemoteFiles(s) == docsFiles; }));

  // Maximised, the name column takes the spare width; restored, it gives it back.
  const QRect normal = screen.At(screen.TransferWindow()).box;
  const int nameWidth = screen.At(screen.Header(screen.RemoteList(), "Name")).box.width();
  // A double click on the title bar, 8 pixels above the window's top, maximises the window.
  ASSERT_TRUE(DoubleClick(QPoint(normal.center().x(), normal.top() - 8)));
  ASSERT_TRUE(See("the window maximised",
                  [&](const ProgramScreen& s) { return s.At(s.TransferWindow()).box.width() > normal.width() + 200; }));
  // Both lists are read from the maximised screen: Size and Modified keep fixed widths of 130 and
  // 140 pixels, and only Name grows.
  for (const int list : {screen.RemoteList(), screen.LocalList()}) {
    EXPECT_GT(screen.At(screen.Header(list, "Name")).box.width(), nameWidth + 200);
    EXPECT_EQ(screen.At(screen.Header(list, "Size")).box.width(), 130);
    EXPECT_EQ(screen.At(screen.Header(list, "Modified")).box.width(), 140);
  }
  Screenshot("maximised");
  // The window's box is read again from the maximised screen, so the second double click hits its
  // title bar where it now is.
  ASSERT_TRUE(DoubleClick(
      QPoint(screen.At(screen.TransferWindow()).Centre().x(), screen.At(screen.TransferWindow()).box.top() - 8)));
  ASSERT_TRUE(See("the window restored",
                  [&](const ProgramScreen& s) { return s.At(s.TransferWindow()).box.width() == normal.width(); }));
  // Restored, the Name column is back to its width before maximising.
  EXPECT_EQ(screen.At(screen.Header(screen.RemoteList(), "Name")).box.width(), nameWidth);

  // Download: four files dragged onto the local list, one of them gone from
  // the server meanwhile, one a link.
  ASSERT_TRUE(QFile::remove(docs + "c-mid.txt"));
  // A plain click selects the first file, and ctrl-clicks add the rest; RemoteFile finds the link
  // whatever target it shows.
  ASSERT_TRUE(Click(screen.Item(screen.RemoteList(), "b-small.txt")));
  for (const char* name : {"c-mid.txt", "link-to-notes", "notes.txt"})
    ASSERT_TRUE(ClickHolding("ctrl", RemoteFile(screen, name)));
  // Two of the four selection states are checked as a sign that the ctrl-clicks took.
  ASSERT_TRUE(See("four files selected", [](const ProgramScreen& s) {
    return s.At(s.Item(s.RemoteList(), "notes.txt")).Has("selected") &&
           s.At(s.Item(s.RemoteList(), "b-small.txt")).Has("selected");
  }));
  // The drag starts on b-small.txt, an item already in the selection.
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "b-small.txt"), screen.LocalList()));
  const QString downloads = LocalPath("downloads/");
  // Only the three files still on the server are checked; how c-mid.txt fared is left open.
  EXPECT_TRUE(WaitForBytes(downloads + "notes.txt", Bytes(docs + "notes.txt")));
  EXPECT_TRUE(WaitForBytes(downloads + "b-small.txt", QByteArray(8, 'b')));
  EXPECT_TRUE(WaitForBytes(downloads + "link-to-notes", Bytes(docs + "notes.txt")))
      << "the link is fetched by its own name";
  // Whatever came of it, the local list shows what the folder holds.
  EXPECT_TRUE(See("the local list as the folder holds it", [&](const ProgramScreen& s) {
    // Connected shows that the run has ended, and the list must match the folder exactly.
    return s.Status() == "Connected" && Sorted(s.Names(s.LocalList())) == FilesIn(downloads);
  }));

  // Upload: two local files dragged onto the remote list, into "upload".
  ASSERT_TRUE(OpenRemoteFolder("upload", {}));
  ASSERT_TRUE(Click(screen.Item(screen.LocalList(), "Mixed Case.TXT")));
  ASSERT_TRUE(ClickHolding("ctrl", screen.Item(screen.LocalList(), "report.txt")));
  // The drag starts on Mixed Case.TXT, with report.txt held in the selection by ctrl.
  ASSERT_TRUE(Drag(screen.Item(screen.LocalList(), "Mixed Case.TXT"), screen.RemoteList()));
  const QString upload = server.LocalPath("/upload/");
  EXPECT_TRUE(WaitForBytes(upload + "report.txt", "A report.\n"));
  // On failure, the message lists what did arrive in the upload folder.
  EXPECT_TRUE(WaitForBytes(upload + "Mixed Case.TXT", "Names keep their case.\n"))
      << FilesIn(upload).join(", ").toStdString();
  // The remote list must show exactly the two uploads, with the session idle again.
  EXPECT_TRUE(See("the uploaded files in the remote list", [](const ProgramScreen& s) {
    return Sorted(s.Names(s.RemoteList())) == QStringList({"Mixed Case.TXT", "report.txt"}) &&
           s.Status() == "Connected";
  }));
  Screenshot("last-step");
}

// 3. Every entry of both lists' context menus and of the remote tree's, and
// every key the menus show, each confirming the real dialog it opens.
TEST_F(UserFlow, EveryMenuEntryAndKeyConfirmsItsRealDialog) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  const QString upload = server.LocalPath("/upload/");
  // Each file holds its own name and a newline, so its bytes tell it apart after renames.
  for (const char* name : {"first", "second", "third"}) Write(upload + name + ".txt", QByteArray(name) + "\n");
  const QString downloads = LocalPath("downloads/");
  Write(downloads + "local-a.txt", "local a\n");
  Write(downloads + "local-b.txt", "local b\n");
  // A program among the local files: opening it runs it.
  const QString opened = TestPath("opened.log");
  // The script appends one line each time it runs, so the number of lines counts the times it was
  // opened.
  Write(downloads + "hello.exe", "#!/bin/sh\necho opened >>'" + opened.toUtf8() + "'\n");
  // Owner read, write and execute, so the script can be run.
  ASSERT_TRUE(QFile::setPermissions(downloads + "hello.exe", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));
  ASSERT_TRUE(OpenRemoteFolder("upload", {"first.txt", "second.txt", "third.txt"}));
  const auto remoteFiles = [](const ProgramScreen& s) { return Sorted(s.Names(s.RemoteList())); };
  const auto localFiles = [](const ProgramScreen& s) { return Sorted(s.Names(s.LocalList())); };
  // A tree's folders are its items as shown, with the host and all open levels together.
  const auto folders = [](const ProgramScreen& s, int tree) { return s.Items(tree); };

  // The remote list: Download, Rename (and F2), New folder, Delete (and Del), Refresh (and F5).
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteList(), "first.txt"), kRemoteListMenu, "Download"));
  EXPECT_TRUE(WaitForBytes(downloads + "first.txt", "first\n"));
  // Connected shows the run has ended and the local list has been read again.
  ASSERT_TRUE(See("the download in the local list", [&](const ProgramScreen& s) {
    return s.Status() == "Connected" && localFiles(s).contains("first.txt");
  }));
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteList(), "first.txt"), kRemoteListMenu, "Rename"));
  // The new name holds an é, for which SetUp added a key.
  ASSERT_TRUE(EnterName("Rename", QString::fromUtf8("renamed é.bin")));
  ASSERT_TRUE(See("the renamed file", [&](const ProgramScreen& s) {
    return remoteFiles(s) == QStringList({QString::fromUtf8("renamed é.bin"), "second.txt", "third.txt"});
  }));
  // Checked on the server's disk: the new name exists and the old one has gone.
  EXPECT_TRUE(Exists(upload + QString::fromUtf8("renamed é.bin")) && !Exists(upload + "first.txt"));
  ASSERT_TRUE(Click(screen.Item(screen.RemoteList(), "second.txt")));
  // F2 renames the item selected by the click before it.
  ASSERT_TRUE(Keys({"F2"}));
  ASSERT_TRUE(EnterName("Rename", "second-2.txt"));
  ASSERT_TRUE(See("the file renamed with F2", [&](const ProgramScreen& s) {
    return remoteFiles(s) == QStringList({QString::fromUtf8("renamed é.bin"), "second-2.txt", "third.txt"});
  }));
  EXPECT_EQ(Bytes(upload + "second-2.txt"), "second\n");
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteList(), "third.txt"), kRemoteListMenu, "New folder"));
  ASSERT_TRUE(EnterName("New folder", "Made Here"));
  // The folder made from the list's menu shows in the remote tree.
  ASSERT_TRUE(See("the new folder in the remote tree",
                  [&](const ProgramScreen& s) { return folders(s, s.RemoteTree()).contains("Made Here"); }));
  EXPECT_TRUE(QFileInfo(upload + "Made Here").isDir());
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteList(), "third.txt"), kRemoteListMenu, "New folder"));
  // The same folder name a second time must be refused with a message naming the folder it is in.
  ASSERT_TRUE(EnterName("New folder", "Made Here"));
  ASSERT_TRUE(Answer("\"Made Here\" already exists in /upload.", "OK"));
  ASSERT_TRUE(
      ChooseFromMenu(screen.Item(screen.RemoteList(), QString::fromUtf8("renamed é.bin")), kRemoteListMenu, "Delete"));
  // The question names the file and the folder it is deleted from.
  ASSERT_TRUE(Answer(QString::fromUtf8("Delete renamed é.bin from /upload?"), "Yes"));
  ASSERT_TRUE(See("the deleted file gone", [&](const ProgramScreen& s) {
    return remoteFiles(s) == QStringList({"second-2.txt", "third.txt"});
  }));
  EXPECT_FALSE(Exists(upload + QString::fromUtf8("renamed é.bin")));
  ASSERT_TRUE(Click(screen.Item(screen.RemoteList(), "second-2.txt")));
  ASSERT_TRUE(Keys({"Delete"}));
  // Del on the selected file asks the same question; No must leave the file on the server.
  ASSERT_TRUE(Answer("Delete second-2.txt from /upload?", "No"));
  EXPECT_EQ(Bytes(upload + "second-2.txt"), "second\n") << "answered No";
  // Written on the server's disk, outside the program, so only a fresh listing can show it.
  Write(upload + "appeared.txt", "from elsewhere\n");
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteList(), "third.txt"), kRemoteListMenu, "Refresh"));
  ASSERT_TRUE(See("a file put on the server meanwhile", [&](const ProgramScreen& s) {
    return remoteFiles(s) == QStringList({"appeared.txt", "second-2.txt", "third.txt"});
  }));
  // Removed behind the program's back, so F5 must drop it from the list.
  ASSERT_TRUE(QFile::remove(upload + "appeared.txt"));
  ASSERT_TRUE(Click(screen.Item(screen.RemoteList(), "third.txt")));
  ASSERT_TRUE(Keys({"F5"}));
  ASSERT_TRUE(See("the file gone from the server meanwhile", [&](const ProgramScreen& s) {
    return remoteFiles(s) == QStringList({"second-2.txt", "third.txt"});
  }));

  // The remote tree: Rename (and F2), New folder, Remove folder (and Del), Refresh (and F5), Enter.
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteTree(), "Made Here"), kRemoteTreeMenu, "Rename"));
  ASSERT_TRUE(EnterName("Rename", QString::fromUtf8("Made é")));
  ASSERT_TRUE(See("the renamed folder", [&](const ProgramScreen& s) {
    return folders(s, s.RemoteTree()).contains(QString::fromUtf8("Made é")) &&
           !folders(s, s.RemoteTree()).contains("Made Here");
  }));
  EXPECT_TRUE(QFileInfo(upload + QString::fromUtf8("Made é")).isDir());
  // Renaming a folder lists the folder again, so the next click waits until the log is quiet.
  ASSERT_TRUE(WaitUntilSettled());
  ASSERT_TRUE(Click(screen.Item(screen.RemoteTree(), QString::fromUtf8("Made é"))));
  ASSERT_TRUE(See("the folder selected and listed", [&](const ProgramScreen& s) {
    // The renamed folder is empty, so selecting it lists no files.
    return s.At(s.Item(s.RemoteTree(), QString::fromUtf8("Made é"))).Has("selected") && remoteFiles(s).isEmpty();
  }));
  ASSERT_TRUE(Keys({"F2"}));
  // F2 in the tree renames the selected folder.
  ASSERT_TRUE(EnterName("Rename", "Made Twice"));
  ASSERT_TRUE(See("the folder renamed with F2",
                  [&](const ProgramScreen& s) { return folders(s, s.RemoteTree()).contains("Made Twice"); }));
  EXPECT_TRUE(QFileInfo(upload + "Made Twice").isDir());
  ASSERT_TRUE(WaitUntilSettled());
  // New folder from the tree's menu on upload makes the folder inside upload.
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteTree(), "upload"), kRemoteTreeMenu, "New folder"));
  ASSERT_TRUE(EnterName("New folder", "Tree Made"));
  ASSERT_TRUE(See("the folder made from the tree",
                  [&](const ProgramScreen& s) { return folders(s, s.RemoteTree()).contains("Tree Made"); }));
  EXPECT_TRUE(QFileInfo(upload + "Tree Made").isDir());
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteTree(), "Tree Made"), kRemoteTreeMenu, "Remove folder"));
  // The question gives the folder's full remote path.
  ASSERT_TRUE(Answer("Remove the folder /upload/Tree Made?", "Yes"));
  ASSERT_TRUE(See("the removed folder gone",
                  [&](const ProgramScreen& s) { return !folders(s, s.RemoteTree()).contains("Tree Made"); }));
  EXPECT_FALSE(Exists(upload + "Tree Made"));
  ASSERT_TRUE(WaitUntilSettled());
  ASSERT_TRUE(Click(screen.Item(screen.RemoteTree(), "Made Twice")));
  ASSERT_TRUE(See("the folder selected", [&](const ProgramScreen& s) {
    return s.At(s.Item(s.RemoteTree(), "Made Twice")).Has("selected") && remoteFiles(s).isEmpty();
  }));
  // Del in the tree removes the selected folder, after the same question.
  ASSERT_TRUE(Keys({"Delete"}));
  ASSERT_TRUE(Answer("Remove the folder /upload/Made Twice?", "Yes"));
  ASSERT_TRUE(See("the folder removed with Del gone",
                  [&](const ProgramScreen& s) { return !folders(s, s.RemoteTree()).contains("Made Twice"); }));
  EXPECT_FALSE(Exists(upload + "Made Twice"));
  ASSERT_TRUE(WaitUntilSettled());
  // Made on the server's disk, so only Refresh can show it in the tree.
  ASSERT_TRUE(QDir().mkdir(upload + "From Outside"));
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.RemoteTree(), "upload"), kRemoteTreeMenu, "Refresh"));
  ASSERT_TRUE(See("a folder made on the server meanwhile",
                  [&](const ProgramScreen& s) { return folders(s, s.RemoteTree()).contains("From Outside"); }));
  Write(upload + "late.txt", "late\n");
  // F5 lists the selected folder again, so a file written meanwhile shows in the list.
  ASSERT_TRUE(Keys({"F5"}));
  ASSERT_TRUE(See("the upload folder listed again with F5",
                  [&](const ProgramScreen& s) { return remoteFiles(s).contains("late.txt"); }));
  // Left closes the selected tree node.
  ASSERT_TRUE(Keys({"Left"}));
  ASSERT_TRUE(See("the upload folder closed",
                  [&](const ProgramScreen& s) { return !s.At(s.Item(s.RemoteTree(), "upload")).Has("expanded"); }));
  Write(upload + "later.txt", "later\n");
  // Return opens the node again and lists it, with the file written while it was closed.
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(See("the upload folder opened and listed with Enter", [&](const ProgramScreen& s) {
    return s.At(s.Item(s.RemoteTree(), "upload")).Has("expanded") && remoteFiles(s).contains("later.txt");
  }));

  // The local list: Upload, Open (and Enter), Rename (and F2), Delete (and Del), New folder, Refresh (and F5).
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.LocalList(), "local-a.txt"), kLocalListMenu, "Upload"));
  EXPECT_TRUE(WaitForBytes(upload + "local-a.txt", "local a\n"));
  ASSERT_TRUE(See("the upload in the remote list", [&](const ProgramScreen& s) {
    return s.Status() == "Connected" && remoteFiles(s).contains("local-a.txt");
  }));
  // Open runs the script, which appends one line.
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.LocalList(), "hello.exe"), kLocalListMenu, "Open"));
  EXPECT_TRUE(WaitForBytes(opened, "opened\n"));
  ASSERT_TRUE(Click(screen.Item(screen.LocalList(), "hello.exe")));
  ASSERT_TRUE(Keys({"Return"}));
  // Return on the selected file runs it a second time, giving two lines.
  EXPECT_TRUE(WaitForBytes(opened, "opened\nopened\n"));
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.LocalList(), "local-a.txt"), kLocalListMenu, "Rename"));
  ASSERT_TRUE(EnterName("Rename", QString::fromUtf8("Lokal é.txt")));
  ASSERT_TRUE(See("the renamed local file", [&](const ProgramScreen& s) {
    return s.Item(s.LocalList(), QString::fromUtf8("Lokal é.txt")) >= 0 && s.Item(s.LocalList(), "local-a.txt") < 0;
  }));
  // The renamed file keeps its content.
  EXPECT_EQ(Bytes(downloads + QString::fromUtf8("Lokal é.txt")), "local a\n");
  ASSERT_TRUE(Click(screen.Item(screen.LocalList(), "local-b.txt")));
  ASSERT_TRUE(Keys({"F2"}));
  ASSERT_TRUE(EnterName("Rename", "local-b2.txt"));
  ASSERT_TRUE(See("the local file renamed with F2",
                  [&](const ProgramScreen& s) { return s.Item(s.LocalList(), "local-b2.txt") >= 0; }));
  EXPECT_EQ(Bytes(downloads + "local-b2.txt"), "local b\n");
  ASSERT_TRUE(
      ChooseFromMenu(screen.Item(screen.LocalList(), QString::fromUtf8("Lokal é.txt")), kLocalListMenu, "Delete"));
  // The question shows the local folder as a drive C: path in capitals.
  ASSERT_TRUE(Answer(QString::fromUtf8("Move Lokal é.txt from C:\\DOWNLOADS\\ to the trash?"), "Yes"));
  ASSERT_TRUE(See("the deleted local file gone",
                  [&](const ProgramScreen& s) { return s.Item(s.LocalList(), QString::fromUtf8("Lokal é.txt")) < 0; }));
  EXPECT_FALSE(Exists(downloads + QString::fromUtf8("Lokal é.txt")));
  // The file lies in the desktop's trash, below the data folder that Launch gave as XDG_DATA_HOME.
  EXPECT_EQ(Bytes(TrashPath(QString::fromUtf8("Lokal é.txt"))), "local a\n") << "in the trash";
  ASSERT_TRUE(Click(screen.Item(screen.LocalList(), "local-b2.txt")));
  ASSERT_TRUE(Keys({"Delete"}));
  // No must leave the file in place.
  ASSERT_TRUE(Answer("Move local-b2.txt from C:\\DOWNLOADS\\ to the trash?", "No"));
  EXPECT_EQ(Bytes(downloads + "local-b2.txt"), "local b\n") << "answered No";
  // Made on disk outside the program, so only Refresh shows it in the list.
  Write(downloads + "outside.txt", "made elsewhere\n");
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.LocalList(), "local-b2.txt"), kLocalListMenu, "Refresh"));
  ASSERT_TRUE(See("a local file made meanwhile",
                  [&](const ProgramScreen& s) { return s.Item(s.LocalList(), "outside.txt") >= 0; }));
  ASSERT_TRUE(QFile::remove(downloads + "outside.txt"));
  ASSERT_TRUE(Click(screen.Item(screen.LocalList(), "local-b2.txt")));
  ASSERT_TRUE(Keys({"F5"}));
  ASSERT_TRUE(See("the local file gone meanwhile", [&](const ProgramScreen& s) {
    return s.Item(s.LocalList(), "outside.txt") < 0 && s.Item(s.LocalList(), "local-b2.txt") >= 0;
  }));
  ASSERT_TRUE(ChooseFromMenu(screen.Item(screen.LocalList(), "local-b2.txt"), kLocalListMenu, "New folder"));
  ASSERT_TRUE(EnterName("New folder", "Crash Test"));
  // The new folder is checked on disk before the tree is looked at.
  EXPECT_TRUE(QFileInfo(downloads + "Crash Test").isDir());
  // The user opens the folder in the tree, with the arrow keys, as its node shows it closed or open.
  const auto openFolder = [&](bool open) {
    const int node = screen.Item(screen.LocalTree(), "downloads");
    if (node < 0 || screen.At(node).Has("expanded") == open) return ::testing::AssertionSuccess();
    return Keys({open ? "Right" : "Left"});
  };
  ASSERT_TRUE(Click(screen.Item(screen.LocalTree(), "downloads")));
  ASSERT_TRUE(openFolder(true));
  ASSERT_TRUE(See("the new local folder in the tree", [&](const ProgramScreen& s) {
    return folders(s, s.LocalTree()).contains("Crash Test");
  }));

  // The local tree reads its folders again: on F5, and when a folder is opened again.
  ASSERT_TRUE(QDir().mkdir(downloads + "Made Outside"));
  // F5 reads the local tree again, and downloads must still be selected afterwards.
  ASSERT_TRUE(Keys({"F5"}));
  ASSERT_TRUE(See("the tree read again", [&](const ProgramScreen& s) {
    return s.Item(s.LocalTree(), "downloads") >= 0 && s.At(s.Item(s.LocalTree(), "downloads")).Has("selected");
  }));
  // Opening the node again after F5 must show the folder made on disk.
  ASSERT_TRUE(openFolder(true));
  EXPECT_TRUE(See("a local folder made meanwhile, after F5", [&](const ProgramScreen& s) {
    return folders(s, s.LocalTree()).contains("Made Outside");
  }));
  // Removed on disk, then closed and opened again: reopening must drop it from the tree.
  ASSERT_TRUE(QDir().rmdir(downloads + "Made Outside"));
  ASSERT_TRUE(openFolder(false));
  ASSERT_TRUE(See("the downloads folder closed", [&](const ProgramScreen& s) {
    return !s.At(s.Item(s.LocalTree(), "downloads")).Has("expanded");
  }));
  ASSERT_TRUE(openFolder(true));
  EXPECT_TRUE(See("the local folder gone meanwhile, after opening its folder again", [&](const ProgramScreen& s) {
    return s.At(s.Item(s.LocalTree(), "downloads")).Has("expanded") &&
           folders(s, s.LocalTree()).contains("Crash Test") && !folders(s, s.LocalTree()).contains("Made Outside");
  }));
  Screenshot("last-step");
}

// 4. The questions about existing files, answered each way in the real
// dialog: skip, resume, and overwrite a download; skip and append an upload.
TEST_F(UserFlow, ExistingFileQuestionsAnsweredBothWays) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  // The demo server provides this file; the size check guards the offsets used below.
  const QByteArray tool = Bytes(server.LocalPath("/software/tool-1.0.zip"));
  ASSERT_EQ(tool.size(), 2 * 1024 * 1024);
  const QString downloads = LocalPath("downloads/");
  // Half a download left from before, and a local log to add to the server's.
  Write(downloads + "tool-1.0.zip", tool.left(512 * 1024));
  // The server's log.txt is 11 bytes, and the local one to append to it is 12.
  Write(server.LocalPath("/upload/log.txt"), "first part\n");
  Write(downloads + "log.txt", "second part\n");
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));

  // The question's text must match exactly, spaces included.
  const QString resume = "Local file already exists! Do you whant to resume download ? ";
  ASSERT_TRUE(OpenRemoteFolder("software", {"big-image.iso", "tool-1.0.zip"}));
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "tool-1.0.zip"), screen.LocalList()));
  ASSERT_TRUE(Answer(resume, "Skip"));
  // Skip still finishes the run; the status returns to Connected.
  ASSERT_TRUE(See("the run ended", [](const ProgramScreen& s) { return s.Status() == "Connected"; }));
  EXPECT_EQ(Bytes(downloads + "tool-1.0.zip"), tool.left(512 * 1024)) << "skipped: the local file as it was";
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "tool-1.0.zip"), screen.LocalList()));
  ASSERT_TRUE(Answer(resume, "Resume"));
  EXPECT_TRUE(WaitForBytes(downloads + "tool-1.0.zip", tool)) << "resumed: the rest fetched";
  ASSERT_TRUE(See("the resumed download done", [](const ProgramScreen& s) {
    // The resumed fetch restarts at the local size: 512 × 1024 = 524288.
    return s.Status() == "Connected" && s.Log().contains("> REST 524288");
  }));
  // The run has ended: the local list shows the file as it is now.
  EXPECT_TRUE(See("the whole file's size in the local list", [](const ProgramScreen& s) {
    // The size column shows bytes: 2 × 1024 × 1024 = 2097152.
    for (const QStringList& row : s.Rows(s.LocalList()))
      if (row[0] == "tool-1.0.zip") return row[1] == "2097152";
    return false;
  }));

  // Whole now: resuming is not offered, overwriting fetches it anew.
  ASSERT_TRUE(WaitUntilSettled());
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "tool-1.0.zip"), screen.LocalList()));
  // Asked when the local copy is the same size or larger, which it now is.
  const QString overwrite = "Local file already exists! The local copy is the same size or larger. Overwrite it ? ";
  ASSERT_TRUE(See("the question without Resume", [&](const ProgramScreen& s) {
    return s.DialogButton(s.Message(overwrite), "Overwrite") >= 0 && s.DialogButton(s.Message(overwrite), "Resume") < 0;
  }));
  Screenshot("overwrite-question");
  ASSERT_TRUE(Answer(overwrite, "Overwrite"));
  ASSERT_TRUE(See("the file fetched anew", [](const ProgramScreen& s) {
    // The log must hold two RETR commands for the file, the resumed fetch and this one; the
    // skipped attempt adds none.
    return s.Status() == "Connected" && s.Log().count("> RETR tool-1.0.zip") == 2;
  }));
  EXPECT_EQ(Bytes(downloads + "tool-1.0.zip"), tool);

  // The question asked when the remote file already exists.
  const QString append = "File allready exists, do you whant to append upload ? ";
  ASSERT_TRUE(OpenRemoteFolder("upload", {"log.txt"}));
  ASSERT_TRUE(Drag(screen.Item(screen.LocalList(), "log.txt"), screen.RemoteList()));
  ASSERT_TRUE(Answer(append, "Skip"));
  ASSERT_TRUE(See("the run ended", [](const ProgramScreen& s) { return s.Status() == "Connected"; }));
  // Skip leaves the server's file unchanged.
  EXPECT_EQ(Bytes(server.LocalPath("/upload/log.txt")), "first part\n") << "skipped: the server's file as it was";
  ASSERT_TRUE(WaitUntilSettled());
  ASSERT_TRUE(Drag(screen.Item(screen.LocalList(), "log.txt"), screen.RemoteList()));
  ASSERT_TRUE(Answer(append, "Append"));
  // Appending adds the local file's 12 bytes to the server's 11.
  EXPECT_TRUE(WaitForBytes(server.LocalPath("/upload/log.txt"), "first part\nsecond part\n")) << "appended";
  EXPECT_TRUE(See("the appended file's size in the remote list", [](const ProgramScreen& s) {
    // The remote list's single row shows the new size, 11 + 12 = 23 bytes.
    return s.Rows(s.RemoteList()).size() == 1 && s.Rows(s.RemoteList())[0][1] == "23";
  }));
  Screenshot("last-step");
}

// 5. Abort during a long download from a slow server, then go on in the same window.
TEST_F(UserFlow, AbortDuringALongDownloadThenGoOn) {
  // A server that sends retrieved files slowly, so a download is still under way when the test
  // acts.
  peers::PyFtpdServer server(peers::PyFtpdServer::Login::Password, peers::PyFtpdServer::Pace::SlowRetrieves);
  ASSERT_TRUE(server.Start());
  // 2 MiB of seeded random bytes, so the arrived part can be compared against its start.
  const QByteArray big = Random(2 * 1024 * 1024, 5);
  ASSERT_TRUE(server.WriteFile("big.bin", big));
  ASSERT_TRUE(server.WriteFile("small.txt", "a small file\n"));
  ASSERT_TRUE(AddSite("SLOW", server.Port(), QString::fromStdString(server.UserName()),
                      QString::fromStdString(server.Password())));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("SLOW"));
  ASSERT_EQ(Sorted(screen.Names(screen.RemoteList())), QStringList({"big.bin", "small.txt"}));

  const QString downloads = LocalPath("downloads/");
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "big.bin"), screen.LocalList()));
  ASSERT_TRUE(See("the download under way", [&](const ProgramScreen& s) {
    // At least 64 KiB on disk shows that bytes are flowing, not just that the transfer has
    // started.
    return s.Status().startsWith("Downloading : ") && Size(downloads + "big.bin") >= 64 * 1024;
  }));
  // Another drop meanwhile is refused, with a word why.
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "small.txt"), screen.LocalList()));
  ASSERT_TRUE(Answer("A transfer is under way. Drop the files again when it has ended.", "OK"));
  Screenshot("under-way");

  // Abort connects again and lists the folder anew, with a file put there meanwhile.
  ASSERT_TRUE(server.WriteFile("meanwhile.txt", "put there meanwhile\n"));
  ASSERT_TRUE(Click(screen.Button("Abort")));
  ASSERT_TRUE(See("the session again after the abort", [](const ProgramScreen& s) {
    // Two successful connects in the log: the first and the one after the abort.
    return s.Status() == "Connected" && s.Log().count("Done (request=ConnectAsync  error code=0)") == 2 &&
           Sorted(s.Names(s.RemoteList())) == QStringList({"big.bin", "meanwhile.txt", "small.txt"});
  }));
  // Whatever arrived before the abort must be shorter than the file and equal its start.
  const qint64 stopped = Size(downloads + "big.bin");
  EXPECT_LT(stopped, big.size()) << "the download stopped";
  EXPECT_EQ(Bytes(downloads + "big.bin"), big.left(static_cast<int>(stopped))) << "what arrived is the file's start";

  // The user goes on in the same window.
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "small.txt"), screen.LocalList()));
  EXPECT_TRUE(WaitForBytes(downloads + "small.txt", "a small file\n"));
  EXPECT_TRUE(See("the small file in the local list", [](const ProgramScreen& s) {
    return s.Status() == "Connected" && s.Item(s.LocalList(), "small.txt") >= 0;
  }));
  // The aborted download's file does not grow after the later transfer.
  EXPECT_EQ(Size(downloads + "big.bin"), stopped) << "the aborted download does not go on";
  Screenshot("last-step");
}

// 6. The server stops in the middle of a transfer: the user is told; once the
// server is back the user goes on from the same window, through the question
// to connect again.
TEST_F(UserFlow, ServerStopsMidTransferAndTheUserGoesOnAfterItIsBack) {
  peers::PyFtpdServer server(peers::PyFtpdServer::Login::Password, peers::PyFtpdServer::Pace::SlowRetrieves);
  ASSERT_TRUE(server.Start());
  // 512 KiB this time, still enough for the slow server to be stopped mid-way.
  const QByteArray big = Random(512 * 1024, 6);
  ASSERT_TRUE(server.WriteFile("big.bin", big));
  ASSERT_TRUE(AddSite("SLOW", server.Port(), QString::fromStdString(server.UserName()),
                      QString::fromStdString(server.Password())));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("SLOW"));

  const QString downloads = LocalPath("downloads/");
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "big.bin"), screen.LocalList()));
  ASSERT_TRUE(See("the download under way", [&](const ProgramScreen& s) {
    return s.Status().startsWith("Downloading : ") && Size(downloads + "big.bin") >= 64 * 1024;
  }));
  // Stopping the server while bytes are still flowing.
  server.Stop();
  ASSERT_TRUE(See("the user told", [](const ProgramScreen& s) { return s.AnyMessage() >= 0; }));
  Screenshot("told");
  // The error's text, with the server's words in parentheses.
  ASSERT_TRUE(Answer("Error =  (Connection closed by the server)", "OK"));
  ASSERT_TRUE(See("the session gone", [](const ProgramScreen& s) {
    // The session ends, and the last-error panel keeps the reason.
    return s.Status() == "Not Connected" && s.LastError() == "Connection closed by the server";
  }));
  // The run has ended: the local list shows what arrived.
  EXPECT_TRUE(See("the part that arrived in the local list",
                  [](const ProgramScreen& s) { return s.Item(s.LocalList(), "big.bin") >= 0; }));
  // The partial file must again be shorter than the whole and equal its start.
  const qint64 arrived = Size(downloads + "big.bin");
  EXPECT_LT(arrived, big.size());
  EXPECT_EQ(Bytes(downloads + "big.bin"), big.left(static_cast<int>(arrived)));

  // The server is back; the user drags the file again and is asked to connect again.
  ASSERT_TRUE(server.StartAgain());
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "big.bin"), screen.LocalList()));
  // Dragging while disconnected asks first whether to connect again.
  ASSERT_TRUE(Answer("The connection to the server is closed. Connect again ? ", "Yes"));
  ASSERT_TRUE(See("the session again", [](const ProgramScreen& s) {
    return s.Status() == "Connected" && s.Log().contains("Done (request=ConnectAsync  error code=0)") &&
           s.Names(s.RemoteList()) == QStringList{"big.bin"};
  }));
  // And drags it once more, to fetch the rest.
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteList(), "big.bin"), screen.LocalList()));
  // The partial file from before is resumed rather than fetched anew.
  ASSERT_TRUE(Answer("Local file already exists! Do you whant to resume download ? ", "Resume"));
  EXPECT_TRUE(WaitForBytes(downloads + "big.bin", big));
  EXPECT_TRUE(See("the download done", [](const ProgramScreen& s) {
    return s.Status() == "Connected" && s.Item(s.LocalList(), "big.bin") >= 0;
  }));
  Screenshot("last-step");
}

// 7. Exit, and the profile file is written.
TEST_F(UserFlow, ExitWritesTheProfileFile) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));

  // Help, About.
  ASSERT_TRUE(Click(screen.Snapshot().Find("menu item", QString("Help"), screen.TransferWindow())));
  ASSERT_TRUE(See("the Help menu", [](const ProgramScreen& s) {
    const int about = s.Snapshot().Find("menu item", QString("About"));
    // A positive width and top are taken to mean that the About entry is on screen, not merely
    // present in the tree.
    return about >= 0 && s.At(about).box.width() > 0 && s.At(about).box.top() > 0;
  }));
  ASSERT_TRUE(Click(screen.Snapshot().Find("menu item", QString("About"))));
  // The About window's title, matched exactly by Window.
  const QString about = QString::fromUtf8("About Kavo´s FTP Client");
  ASSERT_TRUE(
      See("the About window", [&](const ProgramScreen& s) { return s.DialogButton(s.Window(about), "OK") >= 0; }));
  ASSERT_TRUE(Click(screen.DialogButton(screen.Window(about), "OK")));
  ASSERT_TRUE(See("the About window closed", [&](const ProgramScreen& s) { return s.Window(about) < 0; }));

  // A new session: the login window again, where the user adds a site.
  ASSERT_TRUE(Click(screen.Button("New")));
  // New asks first whether to end the current session.
  ASSERT_TRUE(Answer("Exit current session ? ", "Yes"));
  ASSERT_TRUE(See("the login window", [](const ProgramScreen& s) {
    // The login window comes back, and the session is no longer connected.
    return s.DialogButton(s.LoginWindow(), "New FTP Site") >= 0 && s.Status() == "Not Connected";
  }));
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "New FTP Site")));
  ASSERT_TRUE(EnterName("New FTP Site", "demo"));
  // A new site named "demo" is refused while "DEMO" exists.
  ASSERT_TRUE(Answer("demo already exists", "OK"));
  ASSERT_TRUE(Click(screen.DialogButton(screen.LoginWindow(), "New FTP Site")));
  ASSERT_TRUE(EnterName("New FTP Site", "Mirror"));
  ASSERT_TRUE(See("the new site, empty", [](const ProgramScreen& s) {
    const int login = s.LoginWindow();
    // The new site shows in capitals, as MIRROR, with an empty host field.
    return s.Snapshot().Find("combo box", QString("MIRROR"), login) >= 0 && s.Field(login, "Host Address") >= 0 &&
           s.At(s.Field(login, "Host Address")).text.isEmpty();
  }));
  ASSERT_TRUE(Click(screen.Snapshot().Find("page tab", QString("Advanced settings"), screen.LoginWindow())));
  ASSERT_TRUE(See("the new site's advanced settings", [](const ProgramScreen& s) {
    return s.Snapshot().Find("check box", QString("Force Lowercase Filenames"), s.LoginWindow()) >= 0;
  }));
  // Read from the snapshot in which the check box was just seen.
  EXPECT_FALSE(
      screen.At(screen.Snapshot().Find("check box", QString("Force Lowercase Filenames"), screen.LoginWindow()))
          .Has("checked"))
      << "a new site keeps the case of names";
  ASSERT_TRUE(Click(screen.Snapshot().Find("page tab", QString("Login information"), screen.LoginWindow())));
  // ConnectWithLoginWindow switches back to DEMO through the drop-down.
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));

  // Exit asks first while connected: No stays, Yes ends the program.
  ASSERT_TRUE(Click(screen.Button("Exit")));
  // No must leave the transfer window open and the session connected.
  ASSERT_TRUE(Answer("Exit program ? ", "No"));
  ASSERT_TRUE(See("the transfer window still there",
                  [](const ProgramScreen& s) { return s.TransferWindow() >= 0 && s.Status() == "Connected"; }));
  ASSERT_TRUE(Click(screen.Button("Exit")));
  ASSERT_TRUE(See("the question", [](const ProgramScreen& s) { return s.Message("Exit program ? ") >= 0; }));
  Screenshot("last-step");
  // Clicked directly rather than through Answer: after Yes the program ends, and ExitStatus checks
  // that instead of waiting for the box to close.
  ASSERT_TRUE(Click(screen.DialogButton(screen.Message("Exit program ? "), "Yes")));
  EXPECT_EQ(ExitStatus(), 0);

  session::ProfileView view;
  session::LoadProfileList(view, ProfileFile().toStdString());
  // Both sites are stored, DEMO as the one used last.
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"DEMO", "MIRROR"}));
  EXPECT_EQ(view.SiteCB.Text(), "DEMO");
  session::ReadProfile(view, "MIRROR", ProfileFile().toStdString());
  // The MIRROR site is read back with lower-casing off.
  EXPECT_FALSE(view.ForceLowerCB) << "the new site is stored with lower-casing off";
}

}  // namespace

// Whole folders, each way: a few hundred files in nested folders, dragged from
// one side's tree onto the other side's list, compared byte for byte.
namespace {

// A tree of files below folder (relative path -> bytes): files at the top and
// in folders two deep.
std::map<QString, QByteArray> MakeTree(const QString& folder, int files) {
  // Files cycle through four places by i % 4. For example, i = 5 gives "alpha/f005.dat" with 100 +
  // 5 × 13 = 165 bytes from seed 5.
  std::map<QString, QByteArray> tree;
  const char* const places[] = {"", "alpha/", "alpha/deep/", "beta/"};
  for (int i = 0; i < files; ++i) {
    // The number is padded to three digits, so the names sort in creation order.
    const QString path = QString("%1f%2.dat").arg(places[i % 4]).arg(i, 3, 10, QChar('0'));
    tree[path] = Random(100 + i * 13, static_cast<quint32>(i));
    // Creates the file's parent folders before writing it.
    QDir().mkpath(QFileInfo(folder + path).path());
    Write(folder + path, tree[path]);
  }
  return tree;
}

// The files below a folder as such a tree.
std::map<QString, QByteArray> TreeOf(const QString& folder) {
  // Keys each regular file by its path relative to folder, in the same form MakeTree uses, so the
  // two maps compare directly.
  std::map<QString, QByteArray> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.toStdString()))
    if (entry.is_regular_file())
      tree[QDir(folder).relativeFilePath(QString::fromStdString(entry.path().string()))] =
          Bytes(QString::fromStdString(entry.path().string()));
  return tree;
}

// 240 files give 60 in each of the four places.
constexpr int kTreeFiles = 240;
// Four times the single-transfer allowance: 480000 ms.
constexpr int kTreeMs = 4 * kTransferMs;

}  // namespace

TEST_F(UserFlow, AFolderOfTheServerDraggedOntoTheLocalListComesDownWhole) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  const std::map<QString, QByteArray> tree = MakeTree(server.LocalPath("/tree/"), kTreeFiles);
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));
  ASSERT_TRUE(Click(screen.Item(screen.RemoteTree(), "tree")));
  // The first file of the folder's listing shows that the folder has been read.
  ASSERT_TRUE(See("the folder's files", [](const ProgramScreen& s) { return s.Item(s.RemoteList(), "f000.dat") >= 0; }));
  // Listing may still be going on, so the drag waits until the log is quiet.
  ASSERT_TRUE(WaitUntilSettled());

  // The folder's tree item is dropped onto the local list, which stands for the local folder.
  ASSERT_TRUE(Drag(screen.Item(screen.RemoteTree(), "tree"), screen.LocalList()));
  ASSERT_TRUE(See("the run under way", [](const ProgramScreen& s) { return s.Status().startsWith("Downloading : "); }));
  Screenshot("run-under-way");
  // The run's summary line, with every file transferred and none skipped or failed.
  const QString summary = QString("Files transferred: %1, skipped: 0, failed: 0").arg(kTreeFiles);
  ASSERT_TRUE(See("the run's end", [&](const ProgramScreen& s) { return s.Log().contains(summary); }, kTreeMs));
  // Compares names and bytes of every file, so a missing, extra or different file fails.
  EXPECT_TRUE(TreeOf(LocalPath("downloads/tree/")) == tree);
  ASSERT_TRUE(ExpandLocalFolder("downloads"));
  // The downloaded folder then shows below downloads in the local tree, with the session idle.
  EXPECT_TRUE(See("the new folder in the local tree", [](const ProgramScreen& s) {
    return s.Item(s.LocalTree(), "tree") >= 0 && s.Status() == "Connected";
  }));
  Screenshot("last-step");
}

TEST_F(UserFlow, ALocalFolderDraggedOntoTheRemoteListGoesUpWhole) {
  peers::DemoServer server;
  ASSERT_TRUE(server.Start());
  // Made on disk before the program starts, below the folder the site opens locally.
  const std::map<QString, QByteArray> tree = MakeTree(LocalPath("downloads/project/"), kTreeFiles);
  ASSERT_TRUE(AddSite("DEMO", server.Port(), "demo", "demo"));
  ASSERT_TRUE(Launch());
  const ProgramScreen& screen = Screen();
  ASSERT_TRUE(ConnectWithLoginWindow("DEMO"));
  // The empty upload folder is the drop's target.
  ASSERT_TRUE(OpenRemoteFolder("upload", {}));
  ASSERT_TRUE(ExpandLocalFolder("downloads"));
  // The project folder must show in the local tree before it can be dragged.
  ASSERT_TRUE(See("the local folder in the tree", [](const ProgramScreen& s) { return s.Item(s.LocalTree(), "project") >= 0; }));
  ASSERT_TRUE(WaitUntilSettled());

  // The local folder's tree item is dropped onto the remote list of upload.
  ASSERT_TRUE(Drag(screen.Item(screen.LocalTree(), "project"), screen.RemoteList()));
  const QString summary = QString("Files transferred: %1, skipped: 0, failed: 0").arg(kTreeFiles);
  ASSERT_TRUE(See("the run's end", [&](const ProgramScreen& s) { return s.Log().contains(summary); }, kTreeMs));
  // Compared byte for byte on the server's disk.
  EXPECT_TRUE(TreeOf(server.LocalPath("/upload/project/")) == tree);
  EXPECT_TRUE(See("the new folder in the remote tree", [](const ProgramScreen& s) {
    // The uploaded folder must show in the remote tree, with the session idle again.
    return s.Item(s.RemoteTree(), "project") >= 0 && s.Status() == "Connected";
  }));
  Screenshot("last-step");
}
