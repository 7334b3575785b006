/*
 * Changes the server directory to Path with Cwd, then runs Dir into the listing file in the
 * state's TempDir, after clearing the host file name, all while ListingActive stays set.
 */
#include "transfer/Katalogstyrning.h"

#include "ftp/Ftpcli.h"
#include "transfer/Transferunit.h"

void ChangeDirAndList(TTransferForm& Form, TFtpClient& FtpClient1, const std::string& Path, QTreeWidgetItem* Node) {
  session::SessionState& state = Form.State();
  state.ListingActive = true;
  FtpClient1.SetHostDirName(Path);
  FtpClient1.Cwd();
  FtpClient1.SetHostFileName({});
  FtpClient1.SetLocalFileName(state.TempDir + kListingFileName);
  FtpClient1.Dir();
  state.ListingActive = false;
}
