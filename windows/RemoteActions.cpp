// The user's actions on the server's files and folders. Names go to the server
// as full paths below the folder shown, so they do not depend on where the
// last request left the server's current directory.

#include <QPersistentModelIndex>
#include <QPointer>

#include "platform/Dialogs.h"
#include "session/FlagHold.h"
#include "session/RequestTexts.h"
#include "windows/FileActions.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace transfer {

namespace {

std::string JoinRemote(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The end of the first request while it lives, as the dispatcher is told of it,
// with the server's reply: the dispatcher's own follow-up requests change the
// client's reply before the blocking call returns.
class TRequestWatch {
 public:
  explicit TRequestWatch(TFtpClient& Client) : Client(&Client), Saved(Client.OnRequestDone) {
    Client.OnRequestDone = [this](QObject* Sender, TFtpRequest RqType, std::uint16_t Error) {
      if (!Ended) {
        Ended = true;
        Code = Error;
        Reply = this->Client->LastResponse().empty() ? this->Client->ErrorMessage() : this->Client->LastResponse();
      }
      if (Saved) Saved(Sender, RqType, Error);
    };
  }
  ~TRequestWatch() {
    if (Client) Client->OnRequestDone = Saved;
  }
  TRequestWatch(const TRequestWatch&) = delete;
  TRequestWatch& operator=(const TRequestWatch&) = delete;

  bool Ended = false;
  std::uint16_t Code = 0;
  std::string Reply;

 private:
  QPointer<TFtpClient> Client;
  TFtpRequestDone Saved;
};

}  // namespace

bool TFileActions::RemoteReady() const {
  const session::SessionState& state = Form.State();
  const TForm1* login = Form.LoginForm();
  return login && state.Connected && LocalReady() && login->FtpClient1->Idle() &&
         Form.RemoteTreeView->currentItem();
}

bool TFileActions::RunRemote(bool (TFtpClient::*Call)()) {
  TRequestWatch watch(*Form.LoginForm()->FtpClient1);
  (Form.LoginForm()->FtpClient1->*Call)();
  // The user asked for this: a refusal the dispatcher passes over in silence
  // (550, say) is shown all the same.
  if (watch.Ended && watch.Code != 0 && !session::FailureMessage(watch.Code, watch.Reply))
    platform::ShowMessage("Error =  (" + watch.Reply + ")");
  return watch.Ended && watch.Code == 0;
}

bool TFileActions::RemoteNameFree(const QTreeWidgetItem* Folder, const std::string& Name) const {
  bool taken = false;
  for (int i = 0; i < Folder->childCount(); ++i) taken = taken || RemoteName(Folder->child(i)) == Name;
  if (Folder == Form.RemoteTreeView->currentItem())
    for (int i = 0; i < Form.RemoteListView->topLevelItemCount(); ++i)
      taken = taken || RemoteName(Form.RemoteListView->topLevelItem(i)) == Name;
  if (taken) platform::ShowMessage("\"" + Name + "\" already exists in " + RemotePathOf(Folder) + ".");
  return !taken;
}

void TFileActions::DownloadSelected() {
  if (!RemoteReady() || SelectedNames(Form.RemoteListView).empty()) return;
  session::FlagHold acting(Acting);
  // The same run as a drop on the local list.
  Form.RemoteListViewDragDrop(Form.LocalListView, Form.RemoteListView);
}

void TFileActions::OpenRemoteLink() {
  const QTreeWidgetItem* item = Form.RemoteListView->currentItem();
  if (!RemoteReady() || !item || !IsRemoteLink(item)) return;
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const std::string name = RemoteName(item);
  const std::string path = JoinRemote(RemotePathOf(Form.RemoteTreeView->currentItem()), name);
  session::FlagHold acting(Acting);
  session::SessionState& state = Form.State();
  state.LastErrorCode = 0;
  TForm1& login = *Form.LoginForm();
  switch (login.Session->OpenLink(path)) {
    case session::FtpSession::LinkTarget::Folder: {
      if (!node.isValid()) return;
      QTreeWidgetItem* folder = RemoteFolderNode(Form, Form.RemoteTreeView->itemFromIndex(node), name);
      {
        // Listed already: selected without being listed again.
        session::FlagHold listing(state.ListingActive);
        Form.RemoteTreeView->setCurrentItem(folder);
      }
      LoadListingFile(Form, folder);
      return;
    }
    case session::FtpSession::LinkTarget::File:
      // The download takes the name below the folder the tree shows: the one
      // the link was listed in, unless the user chose another meanwhile.
      if (!node.isValid() || Form.RemoteTreeView->currentIndex() != node) return;
      login.FileQueue = {name};
      login.DownloadAll();
      return;
    case session::FtpSession::LinkTarget::Failed:
      return;
  }
}

void TFileActions::RenameRemoteFile() {
  const std::vector<std::string> names = SelectedNames(Form.RemoteListView);
  if (!RemoteReady() || names.size() != 1) return;
  QTreeWidgetItem* folder = Form.RemoteTreeView->currentItem();
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const auto name = AskName("Rename", "New name for " + names[0], names[0]);
  if (!name || *name == names[0] || !RemoteReady() || !node.isValid() || !RemoteNameFree(folder, *name)) return;
  session::FlagHold acting(Acting);
  TFtpClient& client = *Form.LoginForm()->FtpClient1;
  const std::string path = RemotePathOf(folder);
  client.SetHostFileName(JoinRemote(path, names[0]));
  client.SetLocalFileName(JoinRemote(path, *name));
  RunRemote(&TFtpClient::Ren);
  if (node.isValid()) Form.RemoteTreeViewChange(Form.RemoteTreeView->itemFromIndex(node));
}

void TFileActions::DeleteRemoteFiles() {
  const std::vector<std::string> names = SelectedNames(Form.RemoteListView);
  if (!RemoteReady() || names.empty()) return;
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const std::string path = RemotePathOf(Form.RemoteTreeView->currentItem());
  const std::string what = names.size() == 1 ? names[0] : std::to_string(names.size()) + " files";
  if (!platform::ConfirmYesNo("Delete " + what + " from " + path + "?") || !RemoteReady()) return;
  session::FlagHold acting(Acting);
  TFtpClient& client = *Form.LoginForm()->FtpClient1;
  // The first refusal ends the run: one message, and the rest left as they are.
  for (const std::string& name : names) {
    client.SetHostFileName(JoinRemote(path, name));
    if (!RunRemote(&TFtpClient::Dele)) break;
  }
  if (node.isValid()) Form.RemoteTreeViewChange(Form.RemoteTreeView->itemFromIndex(node));
}

void TFileActions::NewRemoteFolder() {
  if (!RemoteReady()) return;
  QTreeWidgetItem* folder = Form.RemoteTreeView->currentItem();
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const std::string path = RemotePathOf(folder);
  const auto name = AskName("New folder", "Name of the new folder in " + path, {});
  if (!name || !RemoteReady() || !node.isValid() || !RemoteNameFree(folder, *name)) return;
  session::FlagHold acting(Acting);
  Form.LoginForm()->FtpClient1->SetHostFileName(JoinRemote(path, *name));
  RunRemote(&TFtpClient::Mkd);
  if (node.isValid()) Form.RemoteTreeViewChange(Form.RemoteTreeView->itemFromIndex(node));
}

void TFileActions::RenameRemoteFolder() {
  if (!RemoteReady() || !Form.RemoteTreeView->currentItem()->parent()) return;
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const std::string old = RemoteName(Form.RemoteTreeView->currentItem());
  const auto name = AskName("Rename", "New name for " + old, old);
  if (!name || *name == old || !RemoteReady() || !node.isValid()) return;
  // From the folder above, which is listed and becomes the server's current one.
  QTreeWidgetItem* parent = Form.RemoteTreeView->itemFromIndex(node)->parent();
  const QPersistentModelIndex above = Form.RemoteTreeView->indexFromItem(parent);
  Form.RemoteTreeView->setCurrentItem(parent);
  if (!RemoteReady() || !node.isValid() || !above.isValid() || !RemoteNameFree(parent, *name)) return;
  session::FlagHold acting(Acting);
  TFtpClient& client = *Form.LoginForm()->FtpClient1;
  const std::string path = RemotePathOf(parent);
  client.SetHostFileName(JoinRemote(path, old));
  client.SetLocalFileName(JoinRemote(path, *name));
  if (RunRemote(&TFtpClient::Ren) && node.isValid()) RenameRemoteNode(Form.RemoteTreeView->itemFromIndex(node), *name);
  if (above.isValid()) Form.RemoteTreeViewChange(Form.RemoteTreeView->itemFromIndex(above));
}

void TFileActions::RemoveRemoteFolder() {
  if (!RemoteReady() || !Form.RemoteTreeView->currentItem()->parent()) return;
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  const std::string path = RemotePathOf(Form.RemoteTreeView->currentItem());
  if (!platform::ConfirmYesNo("Remove the folder " + path + "?") || !RemoteReady() || !node.isValid()) return;
  // From the folder above, which is listed and becomes the server's current one.
  const QPersistentModelIndex above = node.parent();
  Form.RemoteTreeView->setCurrentItem(Form.RemoteTreeView->itemFromIndex(above));
  if (!RemoteReady() || !node.isValid() || !above.isValid()) return;
  session::FlagHold acting(Acting);
  Form.LoginForm()->FtpClient1->SetHostFileName(path);
  if (RunRemote(&TFtpClient::Rmd) && node.isValid()) delete Form.RemoteTreeView->itemFromIndex(node);
  if (above.isValid()) Form.RemoteTreeViewChange(Form.RemoteTreeView->itemFromIndex(above));
}

void TFileActions::RefreshRemote() {
  if (!RemoteReady()) return;
  session::FlagHold acting(Acting);
  Form.RemoteTreeViewChange(Form.RemoteTreeView->currentItem());
}

void TFileActions::OpenRemoteFolder() {
  if (!RemoteReady()) return;
  const QPersistentModelIndex node = Form.RemoteTreeView->currentIndex();
  RefreshRemote();
  if (node.isValid()) Form.RemoteTreeView->expand(node);
}

}  // namespace transfer
