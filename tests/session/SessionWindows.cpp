/*
 * A test fixture that builds the login and transfer windows on one shared session state, inside a
 * sandbox of temporary folders. The constructor saves XDG_RUNTIME_DIR and the current folder,
 * points the runtime folder at temp, maps drive C: to driveC and creates the windows. The
 * destructor destroys them and restores both saved values. UseServer fills the login form, Log and
 * Dialogue read the transfer window's log box, and ListingFile reads the listing file below temp.
 */
#include "SessionWindows.h"

#include <QDir>
#include <QFile>

#include "platform/Drives.h"
#include "transfer/Katalogstyrning.h"

// profileFile can use temp here because temp is declared before it; savedRuntimeDir is read before
// the constructor body overwrites the variable.
SessionWindows::SessionWindows()
    : profileFile(temp.filePath("kavosftp.ini").toStdString()),
      savedRuntimeDir(qgetenv("XDG_RUNTIME_DIR")),
      savedCurrentDir(QDir::currentPath()) {
  // This must come before CreateWindows, so the windows place their temporary folder in temp,
  // where ListingFile looks for it.
  qputenv("XDG_RUNTIME_DIR", temp.path().toUtf8());
  // The only drive is a fixed C: whose root is the driveC folder.
  platform::SetDrives({{'C', driveC.path().toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001}});
  CreateWindows();
}

SessionWindows::~SessionWindows() {
  // The windows go first, while the sandboxed environment they were built in still holds.
  DestroyWindows();
  qputenv("XDG_RUNTIME_DIR", savedRuntimeDir);
  QDir::setCurrent(savedCurrentDir);
}

void SessionWindows::CreateWindows() {
  transfer = std::make_unique<TTransferForm>(state);
  login = new TForm1(*transfer, state, profileFile);
}

void SessionWindows::DestroyWindows() {
  transfer.reset();
  // Only transfer is deleted; login, declared a child of transfer, is just forgotten.
  login = nullptr;
}

void SessionWindows::UseServer(std::uint16_t port, const std::string& user, const std::string& password) {
  login->SaveProfileCB->setChecked(false);
  login->HostNameEdit->setText("127.0.0.1");
  login->PortEdit->setText(QString::number(port));
  login->UserNameEdit->setText(QString::fromStdString(user));
  login->PasswordEdit->setText(QString::fromStdString(password));
  login->InitialLocalDirEdit->setText("C:\\");
}

std::vector<std::string> SessionWindows::Log() const {
  std::vector<std::string> lines;
  for (const QString& line : transfer->Memo1->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return lines;
}

std::vector<std::string> SessionWindows::Dialogue() const {
  std::vector<std::string> lines;
  for (const std::string& line : Log()) {
    // The PORT argument carries an address and port that change from run to run, so "> PORT
    // 127,0,0,1,200,10" becomes "> PORT" and dialogues compare alike.
    if (line.starts_with("> PORT "))
      lines.push_back("> PORT");
    else if (line.starts_with("> ") || line.starts_with("Done"))
      lines.push_back(line);
  }
  return lines;
}

std::string SessionWindows::ListingFile() const {
  QFile file(temp.filePath(QString("KavosFTP-tmp/") + kListingFileName));
  // "<missing>" stands for a file that cannot be opened, so comparisons still give a readable
  // message.
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}
