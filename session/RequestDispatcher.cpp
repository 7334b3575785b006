// The request-done dispatcher: every finished request is logged, a failure is
// recorded and reported, and the request kind decides the next step, which runs
// nested inside the blocking call that is still waiting for this one. A run's
// next file is no such step: the run's loop starts it.

#include "platform/Dialogs.h"
#include "session/FtpSession.h"
#include "session/RemoteListing.h"
#include "session/RequestTexts.h"

namespace session {

void FtpSession::FtpClient1RequestDone(QObject*, TFtpRequest RqType, std::uint16_t Error) {
  View.Log("Done (request=" + LookupRequest(RqType) + "  error code=" + std::to_string(Error) + ")");

  using R = TFtpRequest;
  if (RqType == R::CwdAsync && ProbingLink) {
    ProbingLink = false;
    // A link the server will not change into (550, the answer every server
    // gives for a file) is a file: an answer, not a failure.
    LinkRefused = Error == 550;
    if (LinkRefused) return;
  }
  if (Error != 0) {
    State.LastErrorCode = Error;
    LastFailure = FtpClient1.ErrorMessage();
    View.ShowError(LastFailure);
    if (const auto message = FailureMessage(Error, FtpClient1.ErrorMessage())) platform::ShowMessage(*message);
  }

  if (RqType == R::ConnectAsync && Error == 0) {
    State.Connected = true;
    // Where TLS was only wished for, the status tells whether the session got it.
    if (FtpClient1.Encryption() == TFtpEncryption::ftpTlsIfOffered) View.ShowStatus(ConnectedStatus());
    const UserChoices choices = View.Choices();
    View.SetTitle(TransferWindowTitle(choices.HostName));
    if (!choices.InitialDir.empty())
      FtpClient1.Cwd();
    else
      FtpClient1.Pwd();
  }
  // A folder run changes folders and makes new ones as steps of its own.
  const bool folderRun = Run && Run->OfFolders() && !Run->Aborted;
  if (!folderRun && (RqType == R::CwdAsync || RqType == R::CDupAsync || RqType == R::RmdAsync || RqType == R::MkdAsync))
    FtpClient1.Pwd();
  if (RqType == R::PwdAsync) {
    View.RestoreCursor();
    ListingStep();
  }
  // The listing file is read by whoever asked for the listing.
  if (RqType == R::DirAsync && !folderRun) View.BringToFront();
  // A run's next file starts once this one's blocking call has returned; its
  // last one (an append and a resume as much as a plain transfer) ends it.
  if ((RqType == R::PutAsync || RqType == R::AppendAsync) && EndsRun()) ListingStep();
  if ((RqType == R::GetAsync || RqType == R::RestGetAsync) && EndsRun()) View.BringToFront();
}

void FtpSession::ListingStep() {
  if (!View.Choices().DirectoryListings) {
    View.BringToFront();
    return;
  }
  if (FtpClient1.Binary()) {
    FtpClient1.SetBinary(false);
    FtpClient1.TypeSet();
  }
  ListIntoListingFile();
}

}  // namespace session
