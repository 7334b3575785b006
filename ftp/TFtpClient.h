#pragma once
// The FTP client component with its blocking operations: each starts a request
// and keeps the message loop turning until the component is idle again.

#include <functional>

#include "ftp/TCustomFtpCli.h"

class TFtpClient : public TCustomFtpCli {
 public:
  explicit TFtpClient(QObject* AOwner);

  int Timeout() const { return FTimeout; }
  void SetTimeout(int seconds) { FTimeout = seconds; }
  // Accepted and kept, without effect: the engine runs on one thread, where the
  // application's pump and the control socket's own are the same.
  bool MultiThreaded() const { return FMultiThreaded; }
  void SetMultiThreaded(bool v) { FMultiThreaded = v; }

  bool Connect();
  bool Cwd();
  bool Pwd();
  bool TypeSet();
  bool Quit();
  bool Abort();
  bool RestGet();
  bool Get();
  bool Put();
  bool Append();
  bool Dir();
  bool Dele();
  bool Size();
  // Folder and rename requests on HostFileName; the rename's new name is LocalFileName.
  bool Mkd();
  bool Rmd();
  bool Ren();

  // No request runs and none has an OnRequestDone still to come.
  bool Idle() const { return !RequestPending(); }

 protected:
  bool ReportProgress() override;
  void ExtendWait() override;
  virtual bool CallAndWait(void (TCustomFtpCli::*Operation)());
  virtual bool WaitForReady();

 private:
  // Timeout bounds silence: every sign of progress moves the deadline.
  void MoveDeadline();
  // Milliseconds until the deadline, which bytes moved on either connection since it was set move on.
  std::int32_t TimeLeft();
  // Bytes wait in the system's send queue of either connection, as TimeLeft last saw.
  bool BytesQueued() const;
  // Ends the running request as timed out.
  void GiveUp();

  int FTimeout = 15;
  bool FMultiThreaded = false;
  std::uint32_t WaitDeadline = 0;
};
