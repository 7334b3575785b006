// Saves pictures of the program's screens as PNG files, drawn offscreen, for
// people to look at: kavo_screens <folder> [screen ...]. Each screen is one
// function below, listed in kScreens.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/About.h"
#include "controls/AdImage.h"
#include "controls/DirTree.h"
#include "controls/urllabel.h"
#include "platform/CertificateDialog.h"
#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/Shares.h"
#include "platform/Shell.h"
#include "session/SessionState.h"
#include "tests/support/PyFtpdServer.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/ScriptedDialogs.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// Pictures in a column or a row, 8 pixels apart and from the edges.
QImage Arranged(const std::vector<QImage>& pictures, Qt::Orientation direction) {
  const bool row = direction == Qt::Horizontal;
  QSize size(8, 8);
  for (const auto& picture : pictures)
    size = row ? QSize(size.width() + picture.width() + 8, std::max(size.height(), picture.height() + 16))
               : QSize(std::max(size.width(), picture.width() + 16), size.height() + picture.height() + 8);
  QImage sheet(size, QImage::Format_RGB32);
  sheet.fill(QColor(0xf0f0f0));
  QPainter painter(&sheet);
  QPoint at(8, 8);
  for (const auto& picture : pictures) {
    painter.drawImage(at, picture);
    at += row ? QPoint(picture.width() + 8, 0) : QPoint(0, picture.height() + 8);
  }
  return sheet;
}

// The banner as the transfer window holds it, showing each house banner in turn.
QImage Banner() {
  TAdImage banner;
  banner.SetProgramID(202);
  banner.Loaded();
  std::vector<QImage> pictures;
  for (int shown = 0; shown < 6; ++shown) {
    pictures.push_back(banner.grab().toImage());
    banner.Click();
  }
  return Arranged(pictures, Qt::Vertical);
}

// The first banner in every format, in rows.
QImage BannerFormats() {
  std::vector<QImage> row, rows;
  int width = 0;
  for (int format = 0; format <= static_cast<int>(TAdImageSize::ADS120x240); ++format) {
    TAdImage banner;
    banner.SetSize(static_cast<TAdImageSize>(format));
    banner.Loaded();
    const QImage picture = banner.grab().toImage();
    if (width + picture.width() > 800) {
      rows.push_back(Arranged(row, Qt::Horizontal));
      row.clear();
      width = 0;
    }
    row.push_back(picture);
    width += picture.width() + 8;
  }
  rows.push_back(Arranged(row, Qt::Horizontal));
  return Arranged(rows, Qt::Vertical);
}

// Hyperlink labels: a web link, the same under the mouse with the hover
// style, a mail link with a green font, and a custom one.
QImage Labels() {
  QWidget window;
  window.resize(320, 110);
  const auto add = [&](const char* text, int top) {
    auto* label = new TURLLabel(&window);
    label->setText(text);
    label->move(10, top);
    label->adjustSize();
    return label;
  };
  add("www.kavo.example.com", 10);
  TURLLabel* hovered = add("www.kavo.example.com (under the mouse)", 35);
  hovered->SetEffect98(true);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(hovered, &enter);
  TURLLabel* mail = add("kavo@example.com", 60);
  mail->SetLabelType(TLabelType::hmMAIL);
  mail->SetFont(mail->font(), QColor(0, 128, 0));
  add("custom link", 85)->SetLabelType(TLabelType::hmCUSTOM);
  return window.grab().toImage();
}

void MakeFolders(const QString& root, const QStringList& folders) {
  for (const QString& folder : folders) QDir().mkpath(root + "/" + folder);
}

void MakeFile(const QString& path, const QByteArray& content = {}) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The folder tree on drives of temporary folders, so the picture is the same
// on every machine: fixed, removable, CD-ROM without a disc and network
// drives, expanded folders, a shared folder and the selection.
QImage DirTree() {
  QTemporaryDir temp;
  const QString c = temp.path() + "/System", d = temp.path() + "/Data", e = temp.path() + "/USB Stick",
                n = temp.path() + "/Server";
  MakeFolders(c, {"Documents/Invoices", "Documents/Letters/2023", "Music", "Pictures/Holidays/2023",
                  "Pictures/Holidays/2024", "Pictures/Family", "Program Files/Kavo", "Public/Shared files",
                  "RECYCLED/S-1-5-21", "Users/kavo", "Windows/system32"});
  MakeFile(c + "/autoexec.bat");
  MakeFolders(d, {"Archive", "Backups/2024", "projects"});
  MakeFolders(e, {"Photos"});
  MakeFolders(n, {"home", "www/htdocs"});
  platform::SetDrives({{'C', c.toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001},
                       {'D', d.toStdString(), platform::DRIVE_FIXED, "DATA", 0x1002},
                       {'E', e.toStdString(), platform::DRIVE_REMOVABLE, {}, {}},
                       {'F', (temp.path() + "/no disc").toStdString(), platform::DRIVE_CDROM, {}, {}},
                       {'N', n.toStdString(), platform::DRIVE_REMOTE, {}, {}}});
  platform::SetCurrentDirectoryA("C:\\");
  QDir().mkpath(temp.path() + "/usershares");
  MakeFile(temp.path() + "/usershares/public", "path=" + (c + "/Public").toUtf8() + "\n");
  platform::SetShareSources((temp.path() + "/usershares").toStdString(), (temp.path() + "/exports").toStdString());

  TDirTree tree;
  tree.setWindowTitle("Local");
  tree.resize(260, 430);
  tree.SetShowShareOverlay(true);
  tree.show();
  tree.OpenPath("C:\\DOCUMENTS");
  tree.FindNodeByPath("C:\\DOCUMENTS\\")->setExpanded(true);
  tree.OpenPath("C:\\PICTURES\\HOLIDAYS");
  tree.FindNodeByPath("C:\\PICTURES\\HOLIDAYS\\")->setExpanded(true);
  tree.OpenPath("D:\\");
  tree.FindNodeByPath("D:\\")->setExpanded(true);
  tree.OpenPath("C:\\PICTURES\\HOLIDAYS\\2024");
  tree.scrollToTop();
  QApplication::processEvents();

  return tree.grab().toImage();
}

QImage About() {
  TAboutForm form;
  form.FormShow();
  return form.grab().toImage();
}

// Drives of temporary folders for the windows' folder tree.
void UseSampleDrives(const QTemporaryDir& temp) {
  const QString c = temp.path() + "/System";
  MakeFolders(c, {"Documents", "Downloads", "Music", "Pictures", "Program Files", "Users", "Windows"});
  platform::SetDrives({{'C', c.toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001},
                       {'D', (temp.path() + "/Data").toStdString(), platform::DRIVE_FIXED, "DATA", 0x1002}});
  QDir().mkpath(temp.path() + "/Data");
  platform::SetCurrentDirectoryA("C:\\");
}

// The transfer window in a session with pyftpdlib on 127.0.0.1: a profile
// connected, a remote folder opened, local files listed, and a file dragged
// onto the local list, caught in the middle of its download (the progress bar
// and the status text showing it).
QImage Transfer() {
  QTemporaryDir temp;
  UseSampleDrives(temp);
  qputenv("XDG_RUNTIME_DIR", temp.path().toUtf8());  // the listing file goes there
  const QString documents = temp.path() + "/System/Documents";
  MakeFile(documents + "/Budget 2024.xlsx", QByteArray(48213, 'b'));
  MakeFile(documents + "/Letter to Anna.odt", QByteArray(18542, 'l'));
  MakeFile(documents + "/notes.txt", QByteArray(2048, 'n'));
  MakeFile(documents + "/Makefile", QByteArray(612, 'm'));

  peers::PyFtpdServer server;
  if (!server.Start()) return {};
  server.WriteFile("incoming/.keep", {});
  server.WriteFile("private/.keep", {});
  server.WriteFile("welcome.msg", "Welcome\n");
  server.WriteFile("pub/linux/.keep", {});
  server.WriteFile("pub/README", QByteArray(1234, 'r'));
  server.WriteFile("pub/read me.txt", QByteArray(88, 't'));
  server.WriteFile("pub/photo.jpg", QByteArray(65536, 'p'));
  server.WriteFile("pub/kavo-1.01.zip", QByteArray(40 * 1024 * 1024, 'z'));

  session::SessionState state;
  TTransferForm form(state);
  auto* login = new TForm1(form, state, (temp.path() + "/kavo.ini").toStdString());
  login->SaveProfileCB->setChecked(false);
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(server.Port()));
  login->UserNameEdit->setText(QString::fromStdString(server.UserName()));
  login->PasswordEdit->setText(QString::fromStdString(server.Password()));
  login->InitialLocalDirEdit->setText("C:\\DOCUMENTS\\");
  login->EncryptionCB->setCurrentIndex(static_cast<int>(TFtpEncryption::ftpPlain));
  form.resize(931, 649);
  form.show();
  form.Timer1.stop();
  login->ConnectButClick();
  QTreeWidgetItem* pub = form.RemoteTreeView->findItems("pub", Qt::MatchExactly | Qt::MatchRecursive).value(0);
  if (pub) form.RemoteTreeView->setCurrentItem(pub);
  for (QTreeWidgetItem* item : form.RemoteListView->findItems("kavo-1.01.zip", Qt::MatchExactly)) item->setSelected(true);

  // Caught once the bar has moved, from inside the download's progress event.
  QImage picture;
  const auto progress = login->FtpClient1->OnProgress;
  login->FtpClient1->OnProgress = [&](QObject* Sender, std::int64_t Count, bool& Abort) {
    progress(Sender, Count, Abort);
    if (picture.isNull() && form.ProgressBar1->value() >= 35) {
      picture = form.grab().toImage();
      Abort = true;
    }
  };
  form.RemoteListViewDragDrop(form.LocalListView, form.RemoteListView);
  login->FtpClient1->OnProgress = progress;
  return picture;
}

// The login window's two pages side by side, a profile filled in.
QImage Login() {
  QTemporaryDir temp;
  UseSampleDrives(temp);
  session::SessionState state;
  TTransferForm transfer(state);
  auto* form = new TForm1(transfer, state, (temp.path() + "/kavo.ini").toStdString());
  form->SiteCB->addItems({"HOME", "WORK"});
  form->SiteCB->setCurrentIndex(0);
  form->HostNameEdit->setText("ftp.example.com");
  form->UserNameEdit->setText("anna");
  form->PasswordEdit->setText("secret");
  form->InitialDirEdit->setText("/pub");
  form->StatusBar1->SetPanelText(1, "Connected");
  form->show();
  std::vector<QImage> pages;
  for (int page = 0; page < form->PageControl1->count(); ++page) {
    form->PageControl1->setCurrentIndex(page);
    QApplication::processEvents();
    pages.push_back(form->grab().toImage());
  }
  return Arranged(pages, Qt::Horizontal);
}

// The question about a server's certificate: one the authorities do not
// vouch for, and one that differs from the certificate trusted before.
QImage CertificateQuestions() {
  std::vector<QImage> pictures;
  for (const bool changed : {false, true}) {
    const platform::CertificateQuestion question{
        "ftp.example.com:21",
        "O=Kavo, CN=ftp.example.com",
        changed ? "C=US, O=Let's Encrypt, CN=R11" : "O=Kavo, CN=ftp.example.com",
        "2025-03-01 09:12:44 UTC",
        "2026-03-01 09:12:44 UTC",
        "3F:A2:19:7C:E0:55:B1:08:6D:4E:C3:92:0A:7F:11:D8:E6:2B:94:C0:5A:73:0F:BE:48:21:9D:E7:36:AC:50:F1",
        changed ? "the certificate differs from the one trusted before for this site (that one: O=Kavo, "
                  "CN=ftp.example.com, SHA-256 C1:07:5E:...)"
                : "self-signed certificate",
        changed};
    platform::CertificateDialog dialog(question, nullptr);
    dialog.show();
    QApplication::processEvents();
    pictures.push_back(dialog.grab().toImage());
  }
  return Arranged(pictures, Qt::Vertical);
}

// The context menus of the remote list (one file selected), the remote tree (a
// folder selected) and the local list (one file selected), during a session.
QImage FileActionMenus() {
  QTemporaryDir temp;
  UseSampleDrives(temp);
  session::SessionState state;
  TTransferForm form(state);
  auto* login = new TForm1(form, state, (temp.path() + "/kavo.ini").toStdString());
  form.SetLoginForm(login);
  state.Connected = true;
  auto* root = new QTreeWidgetItem(form.RemoteTreeView, {"ftp.example.com"});
  auto* pub = new QTreeWidgetItem(root, {"pub"});
  form.RemoteTreeView->setCurrentItem(pub);
  new QTreeWidgetItem(form.RemoteListView, {"README", "1234", "Mar 14 1999"});
  form.RemoteListView->topLevelItem(0)->setSelected(true);
  form.LocalDirTree->OpenPath("C:\\DOCUMENTS");
  new QTreeWidgetItem(form.LocalListView, {"notes.txt", "2048", "15.03.2024  08:30"});
  form.LocalListView->topLevelItem(0)->setSelected(true);
  std::vector<QImage> menus;
  for (QTreeWidget* view : std::initializer_list<QTreeWidget*>{form.RemoteListView, form.RemoteTreeView, form.LocalListView}) {
    std::unique_ptr<QMenu> menu(form.FileActions->MakeMenu(view));
    menu->adjustSize();
    menus.push_back(menu->grab().toImage());
  }
  return Arranged(menus, Qt::Horizontal);
}

// The transfer window's remote views filled from an MLSD listing with links
// in it, which show the arrow of a shortcut, sorted by date.
QImage RemoteLinks() {
  QTemporaryDir temp;
  UseSampleDrives(temp);
  qputenv("XDG_RUNTIME_DIR", temp.path().toUtf8());  // the listing file goes there
  session::SessionState state;
  TTransferForm form(state);
  form.resize(931, 649);
  form.show();
  form.Timer1.stop();
  auto* root = new QTreeWidgetItem(form.RemoteTreeView, {"ftp.example.com"});
  state.RemoteRoot = root;
  QFile listing(temp.path() + "/KavosFTP-tmp/" + kListingFileName);
  if (!listing.open(QIODevice::WriteOnly)) return {};
  listing.write("type=cdir;modify=20240314123000; /\r\n"
                "type=dir;modify=20240314123000; pub\r\n"
                "type=dir;modify=20231101080000; incoming\r\n"
                "type=OS.unix=symlink;size=3;modify=20240310090000; latest\r\n"
                "type=OS.unix=slink:;size=9;modify=20240301101500; README.link\r\n"
                "type=file;size=1234;modify=19990314123000; README\r\n"
                "type=file;size=88;modify=20240312170200; read me.txt\r\n"
                "type=file;size=41943040;modify=20240313063000; kavo-1.01.zip\r\n");
  listing.close();
  state.ListingMlsd = true;
  LoadListingFile(form, root);
  root->setExpanded(true);
  form.RemoteTreeView->setCurrentItem(root);
  form.RemoteListView->sortByColumn(2, Qt::DescendingOrder);
  QApplication::processEvents();
  return form.grab().toImage();
}

const struct {
  const char* name;
  std::function<QImage()> draw;
} kScreens[] = {
    {"banner", Banner},
    {"banner-formats", BannerFormats},
    {"labels", Labels},
    {"about", About},
    {"dirtree", DirTree},
    {"login", Login},
    {"transfer", Transfer},
    {"file-actions", FileActionMenus},
    {"remote-links", RemoteLinks},
    {"certificate", CertificateQuestions},
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [screen ...]\n", argv[0]);
    return 2;
  }
  // Nothing may pop up or be launched: messages go to standard error.
  auto dialogs = std::make_shared<testsupport::ScriptedDialogs>();
  dialogs->OnUnexpected = [](const std::string& what) { std::fprintf(stderr, "unexpected %s\n", what.c_str()); };
  platform::SetDialogs(dialogs);
  platform::SetShell(std::make_shared<testsupport::RecordingShell>());

  const QDir folder(argv[1]);
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::string> wanted(argv + 2, argv + argc);
  int failures = 0;
  for (const auto& screen : kScreens) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), screen.name) == wanted.end()) continue;
    const QString file = folder.filePath(QString(screen.name) + ".png");
    const bool saved = screen.draw().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(file));
    failures += !saved;
  }
  for (const auto& message : dialogs->Messages()) std::fprintf(stderr, "message: %s\n", message.c_str());
  platform::SetDialogs(nullptr);
  platform::SetShell(nullptr);
  return failures == 0 && dialogs->History().empty() ? 0 : 1;
}
