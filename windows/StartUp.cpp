// The transfer window's start: its caption when shown, and the one start-up
// step that shows the login window or runs the command line's session.

#include <QDir>
#include <QFileInfo>

#include "platform/AnsiText.h"
#include "platform/Paths.h"
#include "session/FlagHold.h"
#include "session/LocalNames.h"
#include "session/RequestTexts.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

bool IsDrivePath(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && QChar::fromLatin1(path[0]).isLetter();
}

// The local file of a command-line download, as the user typed it: a drive
// path as it is, a Linux path made absolute against the current folder (the
// connect changes the current folder later).
std::string CommandLineFile(const std::string& typed) {
  if (IsDrivePath(typed)) return typed;
  return QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(typed)).absoluteFilePath()).toLocal8Bit().toStdString();
}

// The folder of that file in the local tree's form.
std::string CommandLineFolder(const std::string& file) {
  if (IsDrivePath(file)) {
    const auto separator = file.find_last_of('\\');
    return separator == std::string::npos ? file.substr(0, 2) + "\\" : file.substr(0, separator + 1);
  }
  return AppendSlash(platform::WindowsPath(QFileInfo(QString::fromLocal8Bit(file)).absolutePath().toLocal8Bit().toStdString()));
}

// Turns a check box over for as long as it lives.
class InvertedCheck {
 public:
  explicit InvertedCheck(QCheckBox* box) : box_(box) { box_->toggle(); }
  ~InvertedCheck() {
    if (box_) box_->toggle();
  }
  InvertedCheck(const InvertedCheck&) = delete;
  InvertedCheck& operator=(const InvertedCheck&) = delete;

 private:
  QPointer<QCheckBox> box_;
};

}  // namespace

void TTransferForm::FormShow() {
  LocalListView->viewport()->update();
  const std::string host = Form1 ? Form1->HostNameEdit->text().toStdString() : std::string();
  setWindowTitle(platform::FromAnsi(session::TransferWindowTitle(host)));
  // The start-up step runs once, whenever the window shows again.
  if (!Shown) Timer1.start();
  Shown = true;
}

void TTransferForm::Timer1Timer() {
  Timer1.stop();
  if (!Form1) return;
  // An argument that is no ftp URL was refused with a message: the start goes on as without one.
  if (FState.CommandLine.empty() || !Form1->ParseFtpUrl()) {
    ShowLoginWindow();
    return;
  }
  Form1->InitialDirEdit->setText(platform::FromAnsi(FState.UrlDir));
  Form1->HostNameEdit->setText(platform::FromAnsi(FState.UrlHost));
  Form1->PortEdit->setText(platform::FromAnsi(FState.UrlPort));
  Form1->UserNameEdit->setText(platform::FromAnsi(FState.UrlUser));
  Form1->PasswordEdit->setText(platform::FromAnsi(FState.UrlPassword));
  // The fields now stand for the command line's site, listed as "UNTITLED".
  if (Form1->SiteCB->findText("UNTITLED") < 0) Form1->SiteCB->addItem("UNTITLED");
  Form1->SiteCB->setCurrentIndex(Form1->SiteCB->findText("UNTITLED"));
  if (FState.CommandLine.size() < 2) return;

  FState.CommandLine[1] = CommandLineFile(FState.CommandLine[1]);
  const std::string folder = CommandLineFolder(FState.CommandLine[1]);
  LocalDirTree->OpenPath(folder);
  // The connect opens its initial local folder: the one the file goes to.
  Form1->InitialLocalDirEdit->setText(platform::FromAnsi(folder));
  QPointer<TForm1> login = Form1;
  {
    const InvertedCheck dontSave(login->SaveProfileCB);
    login->ConnectButClick();
    if (!login) return;
    const session::FlagHold listing(FState.ListingActive);
    login->DownloadFromCommandLine();
  }
  // The file just fetched shows in its folder.
  FillLocalList(LocalListView, LocalDirTree);
}
