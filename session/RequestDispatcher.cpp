// The request-done dispatcher: every finished request is logged, a failure is
// recorded and reported, and the request kind decides the next step, which runs
// nested inside the blocking call that is still waiting for this one.

#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "windows/LoginForm.h"
#include "session/RequestTexts.h"
#include "windows/Katalogstyrning.h"
#include "windows/Transferunit.h"

void TForm1::FtpClient1RequestDone(QObject*, TFtpRequest RqType, std::uint16_t Error) {
  TransferForm.AddLog("Done (request=" + LookupRequest(RqType) + "  error code=" + std::to_string(Error) + ")");

  if (Error != 0) {
    State.LastErrorCode = Error;
    const QString errorMessage = platform::FromAnsi(FtpClient1->ErrorMessage());
    TransferForm.StatusBar1->SetPanelText(3, errorMessage);
    TransferForm.Edit1->setText(errorMessage);
    if (const auto message = session::FailureMessage(Error, FtpClient1->ErrorMessage()))
      platform::ShowMessage(*message);
  }

  using R = TFtpRequest;
  if (RqType == R::ConnectAsync && Error == 0) {
    State.Connected = true;
    TransferForm.setWindowTitle(QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  ") +
                                HostNameEdit->text());
    if (!InitialDirEdit->text().isEmpty())
      FtpClient1->Cwd();
    else
      FtpClient1->Pwd();
  }
  if (RqType == R::CwdAsync || RqType == R::CDupAsync || RqType == R::RmdAsync || RqType == R::MkdAsync)
    FtpClient1->Pwd();
  if (RqType == R::PwdAsync) {
    RestoreNormalCursor();
    ListingStep();
  }
  if (RqType == R::DirAsync) {
    TransferForm.ParseDir();
    TransferForm.BringToFront();
  }
  // An append or a resume advances a run as the plain transfer would.
  if (RqType == R::PutAsync || RqType == R::AppendAsync) {
    if (QueueCount != 0)
      UploadNext();
    else
      ListingStep();
  }
  if (RqType == R::GetAsync || RqType == R::RestGetAsync) {
    if (QueueCount != 0)
      DownloadNext();
    else
      TransferForm.BringToFront();
  }
}

void TForm1::ListingStep() {
  if (!AutoDirCB->isChecked()) {
    TransferForm.BringToFront();
    return;
  }
  FtpClient1->SetHostFileName({});
  FtpClient1->SetLocalFileName(State.TempDir + kListingFileName);
  if (FtpClient1->Binary()) {
    FtpClient1->SetBinary(false);
    FtpClient1->TypeSet();
  }
  FtpClient1->Dir();
}
