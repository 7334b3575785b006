// The transfer window's buttons and menu: Abort and reconnect, New session,
// Exit, About, the maker's page; and how the program ends.

#include <QPersistentModelIndex>

#include "controls/About.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

bool TTransferForm::Busy() const {
  return FState.TransferActive || FState.ListingActive || (Form1 && Form1->FtpClient1->RequestInProgress());
}

void TTransferForm::EndRunningRequest() {
  if (!Form1 || !Form1->FtpClient1->RequestInProgress()) return;
  // Ends the request at once; the blocking call that waits for it returns as this unwinds.
  Form1->FtpClient1->Abort();
}

void TTransferForm::Terminate() {
  EndRunningRequest();
  // Whatever still waits for a request gives up at once, and no run starts another.
  platform::SetApplicationTerminated(true);
  if (Form1) Form1->reject();
  if (AboutForm) AboutForm->reject();
  hide();
  if (OnTerminate) OnTerminate();
}

void TTransferForm::ShowLoginWindow() {
  if (!Form1) return;
  if (Form1->isVisible()) {
    Form1->raise();
    Form1->activateWindow();
    return;
  }
  Form1->exec();
}

bool TTransferForm::SessionAvailable() {
  if (!Form1) return false;
  if (Form1->FtpClient1->ControlConnected()) return true;
  if (platform::ConfirmYesNo("The connection to the server is closed. Connect again ? ")) Form1->ConnectButClick();
  return false;
}

void TTransferForm::SpeedButton1Click() {
  if (!Form1) return;
  const QPersistentModelIndex remembered = RemoteTreeView->currentIndex();
  Form1->FtpClient1->Abort();
  LocalDirTree->Reload();
  ProgressBar1->setValue(0);
  Form1->FtpClient1->Connect();
  if (!remembered.isValid()) return;
  QTreeWidgetItem* node = RemoteTreeView->itemFromIndex(remembered);
  RemoteTreeView->setCurrentItem(node);
  RemoteTreeViewChange(node);
}

void TTransferForm::SpeedButton2Click() {
  if (Form1) Form1->OpenWithShell(std::string("http:\\\\") + controls::MakerWebAddress);
}

void TTransferForm::SpeedButton3Click() { platform::ShowMessage("Drag and drop file."); }

void TTransferForm::SpeedButton4Click() { platform::ShowMessage("Drag and drop file."); }

void TTransferForm::SpeedButton5Click() {
  if (!FState.Connected) {
    Terminate();
    return;
  }
  if (!platform::ConfirmYesNo("Exit program ? ")) return;
  EndRunningRequest();
  if (Form1) Form1->FtpClient1->Quit();
  Terminate();
}

void TTransferForm::SpeedButton6Click() {
  if (FState.Connected && !platform::ConfirmYesNo("Exit current session ? ")) return;
  EndRunningRequest();
  if (Form1) Form1->FtpClient1->Quit();
  ShowLoginWindow();
}

void TTransferForm::Exit1Click() { Terminate(); }

void TTransferForm::About1Click() {
  if (AboutForm) AboutForm->exec();
}
