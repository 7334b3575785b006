#include "windows/LoginForm.h"

#include <QGuiApplication>
#include <QShowEvent>

#include "controls/CentreOnScreen.h"
#include "controls/PixelFont.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RunGuarded.h"
#include "session/AnonymousPassword.h"
#include "session/FlagHold.h"
#include "session/FtpUrl.h"
#include "session/TrustedCertificates.h"
#include "windows/Katalogstyrning.h"
#include "windows/Transferunit.h"

using controls::PixelFont;

namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(platform::FromAnsi(text)); }

}  // namespace

// The trust file path is taken from the member, because the parameter of the same name has already
// been moved from.
TForm1::TForm1(TTransferForm& TransferForm, session::SessionState& State, std::string ProfileFileName)
    : QDialog(&TransferForm),
      FtpClient1(new TFtpClient(this)),
      ProfileFileName(std::move(ProfileFileName)),
      Session(std::make_unique<session::FtpSession>(*FtpClient1, State, static_cast<session::SessionView&>(*this),
                                                    session::TrustFilePath(this->ProfileFileName))),
      MaskedPassword(Session->MaskedPassword),
      FileQueue(Session->FileQueue),
      QueueCount(Session->QueueCount),
      TransferForm(TransferForm),
      State(State) {
  // The widgets must exist before SetUpControls styles them and FormCreate loads the profiles into
  // them.
  setupUi(this);
  SetUpControls();
  SetUpFtpClient();
  FormCreate();
  TransferForm.SetLoginForm(this);
}

// The session is torn down before the profiles are saved.
TForm1::~TForm1() {
  // The client goes with this window; nothing it reports on its way out may
  // reach windows that are going too.
  Session.reset();
  platform::RunGuarded([this] { FormDestroy(); });
}

void TForm1::SetUpControls() {
  // With CustomizeWindowHint, only the title, system menu and close button listed here appear.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(PixelFont("Arial", 12));
  PageControl1->setFont(PixelFont("Comic Sans MS", 12));
  for (QWidget* courier : std::initializer_list<QWidget*>{SiteCB, HostNameEdit, UserNameEdit, PasswordEdit, PortEdit,
                                                          InitialLocalDirEdit, InitialDirEdit})
    courier->setFont(PixelFont("Courier New", 12));
  for (QPushButton* button : {ConnectBut, Button2}) button->setFont(PixelFont("Comic Sans MS", 12, controls::Bold));
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // "*"
  StatusBar1->AddPanel("Status:", 100);
  StatusBar1->AddPanel("Not Connected", 200);

  // A combo box emits activated only for a choice the user makes, so setCurrentIndex in
  // ShowProfile does not reload a profile.
  connect(SiteCB, &QComboBox::activated, this, [this] { platform::RunGuarded([this] { SiteCBChange(); }); });
  connect(Anonymous, &QCheckBox::toggled, this, [this] { platform::RunGuarded([this] { AnonymousClick(); }); });
  connect(EncryptionCB, &QComboBox::activated, this, [this] { platform::RunGuarded([this] { EncryptionCBChange(); }); });
  Bind(NewSiteBut, &TForm1::NewSiteButClick);
  Bind(ConnectBut, &TForm1::ConnectButClick);
  Bind(Button2, &TForm1::Button2Click);
}

// The member handler is captured by value and run under RunGuarded, as the combo and check box
// handlers above are.
void TForm1::Bind(QAbstractButton* button, void (TForm1::*handler)()) {
  connect(button, &QAbstractButton::clicked, this,
          [this, handler] { platform::RunGuarded([&] { (this->*handler)(); }); });
}

void TForm1::SetUpFtpClient() {
  FtpClient1->SetName("FtpClient1");
  FtpClient1->SetTimeout(30);
  FtpClient1->SetMultiThreaded(false);
  FtpClient1->SetPort("ftp");
  FtpClient1->SetDisplayFlag(false);
  FtpClient1->SetDisplayFileFlag(false);
  FtpClient1->SetBinary(true);
  FtpClient1->SetShareMode(TFtpShareMode::ftpShareDenyWrite);
}

// Qt keeps a stack of override cursors, and one restore pops only the top one, so the loop empties
// the whole stack.
void TForm1::RestoreNormalCursor() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void TForm1::showEvent(QShowEvent* event) {
  // Centred when shown, not when restored from the task bar.
  if (!event->spontaneous()) controls::CentreOnScreen(*this);
  QDialog::showEvent(event);
}

// --- Creation and profiles ---------------------------------------------------

void TForm1::FormCreate() {
  setWindowTitle(QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Login "));
  State.TransferActive = false;
  PortEdit->setText("21");
  SaveProfileCB->setChecked(true);
  ForceLowerCB->setChecked(false);
  AutoDirCB->setChecked(true);
  EncryptionCB->setCurrentIndex(session::kNewSiteEncryption);
  State.Connected = false;
  // The view starts from the defaults just set, and LoadProfileList works on top of them.
  session::ProfileView view = CurrentProfile();
  session::LoadProfileList(view, ProfileFileName);
  ShowProfile(view);
}

void TForm1::FormDestroy() {
  session::ProfileView view = CurrentProfile();
  session::SaveProfileList(view, ProfileFileName);
}

// A snapshot of every field the profile store reads or writes, with the site list as its names and
// the selected index.
session::ProfileView TForm1::CurrentProfile() const {
  session::ProfileView view;
  for (int i = 0; i < SiteCB->count(); ++i) view.SiteCB.Items.push_back(SiteCB->itemText(i).toStdString());
  view.SiteCB.ItemIndex = SiteCB->currentIndex();
  view.HostNameEdit = Text(HostNameEdit);
  view.UserNameEdit = Text(UserNameEdit);
  view.PasswordEdit = Text(PasswordEdit);
  view.PortEdit = Text(PortEdit);
  view.InitialLocalDirEdit = Text(InitialLocalDirEdit);
  view.InitialDirEdit = Text(InitialDirEdit);
  view.ForceLowerCB = ForceLowerCB->isChecked();
  view.AutoDirCB = AutoDirCB->isChecked();
  view.PassiveCB = PassiveCB->isChecked();
  view.EncryptionCB = EncryptionCB->currentIndex();
  return view;
}

void TForm1::ShowProfile(const session::ProfileView& view) {
  SiteCB->clear();
  for (const auto& name : view.SiteCB.Items) SiteCB->addItem(platform::FromAnsi(name));
  SiteCB->setCurrentIndex(view.SiteCB.ItemIndex);
  SetText(HostNameEdit, view.HostNameEdit);
  SetText(UserNameEdit, view.UserNameEdit);
  SetText(PasswordEdit, view.PasswordEdit);
  SetText(PortEdit, view.PortEdit);
  SetText(InitialLocalDirEdit, view.InitialLocalDirEdit);
  SetText(InitialDirEdit, view.InitialDirEdit);
  ForceLowerCB->setChecked(view.ForceLowerCB);
  AutoDirCB->setChecked(view.AutoDirCB);
  PassiveCB->setChecked(view.PassiveCB);
  EncryptionCB->setCurrentIndex(view.EncryptionCB);
}

void TForm1::ReadProfile(const std::string& name) {
  session::ProfileView view = CurrentProfile();
  session::ReadProfile(view, name, ProfileFileName);
  ShowProfile(view);
}

// The store may change the view even when it throws, so the widgets show it in both cases before
// the error goes on.
void TForm1::UpdateProfile() {
  session::ProfileView view = CurrentProfile();
  // A failed write leaves the list as far as it got, as the store does.
  try {
    session::UpdateProfile(view, ProfileFileName);
  } catch (...) {
    ShowProfile(view);
    throw;
  }
  ShowProfile(view);
}

void TForm1::SiteCBChange() { ReadProfile(SiteCB->currentText().toStdString()); }

// If ProfileName gives an empty name, nothing happens. A name already in the list selects and
// loads that profile. A new name is appended, selected, and given the new-site defaults, then
// saved if saving is checked.
void TForm1::NewSiteButClick() {
  const std::string answer = platform::InputBox("New FTP Site", "Enter Site Profile Name");
  const std::string name = session::ProfileName(answer);
  if (name.empty()) return;
  session::SiteList sites = CurrentProfile().SiteCB;
  const int existing = sites.IndexOf(name);
  if (existing >= 0) {
    platform::ShowMessage(answer + " already exists");
    SiteCB->setCurrentIndex(existing);
    ReadProfile(SiteCB->currentText().toStdString());
    return;
  }
  SiteCB->addItem(platform::FromAnsi(name));
  SiteCB->setCurrentIndex(SiteCB->count() - 1);
  HostNameEdit->clear();
  InitialLocalDirEdit->setText("C:\\");
  InitialDirEdit->clear();
  UserNameEdit->clear();
  PasswordEdit->clear();
  PortEdit->setText("21");
  ForceLowerCB->setChecked(false);
  AutoDirCB->setChecked(true);
  PassiveCB->setChecked(false);
  EncryptionCB->setCurrentIndex(session::kNewSiteEncryption);
  if (SaveProfileCB->isChecked()) UpdateProfile();
}

// Checking it keeps the typed user name in State.UrlUser before overwriting it; unchecking puts it
// back if one was kept. For example, "bob" becomes "Anonymous" and then "bob" again. The password
// is not put back.
void TForm1::AnonymousClick() {
  if (Anonymous->isChecked()) {
    State.UrlUser = Text(UserNameEdit);
    UserNameEdit->setText("Anonymous");
    SetText(PasswordEdit, session::MakeAnonymousPassword());
  } else if (!State.UrlUser.empty()) {
    SetText(UserNameEdit, State.UrlUser);
  }
  UserNameEdit->setEnabled(!Anonymous->isChecked());
  PasswordEdit->setEnabled(!Anonymous->isChecked());
}

// Only the other mode's default port is swapped, 21 for 990 and back; a port such as 2121 stays as
// it is.
void TForm1::EncryptionCBChange() {
  const bool implicit = Encryption() == TFtpEncryption::ftpTlsImplicit;
  if (implicit && PortEdit->text() == "21") PortEdit->setText("990");
  if (!implicit && PortEdit->text() == "990") PortEdit->setText("21");
}

// The combo box's index is taken as the encryption value, so its items must follow the enum's
// order.
TFtpEncryption TForm1::Encryption() const { return static_cast<TFtpEncryption>(EncryptionCB->currentIndex()); }

// --- Connecting ----------------------------------------------------------------

void TForm1::ConnectButClick() {
  // A second click while a connect is under way returns at once; the waits below run the message
  // loop.
  if (Connecting) return;
  session::FlagHold connecting(Connecting);

  TransferForm.ClearRemoteViews();

  const std::string localDir = Text(InitialLocalDirEdit);
  // If the folder does not exist, a message is shown and the connect still goes ahead.
  if (platform::DirectoryExists(localDir)) {
    platform::SetCurrentDirectoryA(localDir.c_str());
    TransferForm.LocalDirTree->OpenPath(localDir);
    TransferForm.LocalDirTree->SetInitialDirectory(localDir);
  } else {
    platform::ShowMessage("Error - can not select " + localDir);
  }

  // The profile is saved before any earlier connection is closed.
  if (SaveProfileCB->isChecked()) UpdateProfile();
  if (FtpClient1->ControlConnected()) FtpClient1->Quit();

  TransferForm.Memo1->clear();
  TransferForm.AddLog("Connecting to " + Text(HostNameEdit) + " ...");
  // Lets the log line show before Connect starts.
  platform::ProcessMessages();

  Session->Connect({Text(HostNameEdit), Text(PortEdit), Text(UserNameEdit), Text(PasswordEdit), Text(InitialDirEdit),
                    PassiveCB->isChecked(), Encryption()});

  // The root node shows the client's host name. ChangeDirAndList fills the root with the folders
  // of "/" and the remote list with its files.
  State.RemoteRoot = new QTreeWidgetItem(TransferForm.RemoteTreeView, {platform::FromAnsi(FtpClient1->HostName())});
  TransferForm.RemoteTreeView->setCurrentItem(State.RemoteRoot);
  ChangeDirAndList(TransferForm, *Session, "/", State.RemoteRoot);
  // Read again: whatever ran inside the listing's waits may have emptied the tree.
  if (State.RemoteRoot)
    TransferForm.RemoteTreeView->expandRecursively(TransferForm.RemoteTreeView->indexFromItem(State.RemoteRoot));
  RestoreNormalCursor();
}

void TForm1::Button2Click() {
  FtpClient1->Quit();
  RestoreNormalCursor();
}

// --- The session's rules -----------------------------------------------------------

void TForm1::FtpClient1Display(QObject* Sender, std::string& Msg) { Session->FtpClient1Display(Sender, Msg); }

// The session holds the rules; these handlers only pass on the client's events and arguments.
void TForm1::FtpClient1SessionConnected(QObject* Sender, std::uint16_t Error) {
  Session->FtpClient1SessionConnected(Sender, Error);
}

void TForm1::FtpClient1SessionClosed(QObject* Sender, std::uint16_t Error) {
  Session->FtpClient1SessionClosed(Sender, Error);
}

void TForm1::FtpClient1RequestDone(QObject* Sender, TFtpRequest RqType, std::uint16_t Error) {
  Session->FtpClient1RequestDone(Sender, RqType, Error);
}

void TForm1::FtpClient1Progress(QObject* Sender, std::int64_t Count, bool& Abort) {
  Session->FtpClient1Progress(Sender, Count, Abort);
}

// The queue operations belong to the session as well.
void TForm1::UploadAll() { Session->UploadAll(); }

void TForm1::UploadNext() { Session->UploadNext(); }

void TForm1::DownloadAll() { Session->DownloadAll(); }

void TForm1::DownloadNext() { Session->DownloadNext(); }

void TForm1::DownloadFromCommandLine() { Session->DownloadFromCommandLine(); }

// --- Command line ------------------------------------------------------------------

bool TForm1::ParseFtpUrl() {
  // Only the first command-line argument is read; with none there, nothing changes.
  if (State.CommandLine.empty()) return false;
  const std::string& argument = State.CommandLine.front();
  const auto url = session::ParseFtpUrl(argument);
  if (!url) {
    // The message shows the address with its password masked.
    platform::ShowMessage("\"" + session::MaskUrlPassword(argument) + "\" is not an ftp:// address.");
    return false;
  }
  State.UrlUser = url->User;
  State.UrlPassword = url->Password;
  State.UrlHost = url->Host;
  State.UrlPort = url->Port;
  State.UrlDir = url->Dir;
  State.UrlFile = url->File;
  // No profile speaks for a command-line start: the command line alone chooses the mode and the encryption.
  PassiveCB->setChecked(State.CommandLinePassive);
  // An implicit-TLS address wins; otherwise the command line's TLS flag gives explicit TLS, and
  // without it the connection is plain. The value is stored as the combo box's index, the same
  // mapping Encryption reads back.
  EncryptionCB->setCurrentIndex(static_cast<int>(url->Implicit        ? TFtpEncryption::ftpTlsImplicit
                                                 : State.CommandLineTls ? TFtpEncryption::ftpTlsExplicit
                                                                        : TFtpEncryption::ftpPlain));
  return true;
}
