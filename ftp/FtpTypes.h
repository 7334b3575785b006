#pragma once
// Kinds, steps, states and event types of the FTP client component.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Exception.h"

class QObject;

enum class TFtpRequest {
  none,
  OpenAsync,
  UserAsync,
  PassAsync,
  CwdAsync,
  ConnectAsync,
  ReceiveAsync,
  DirAsync,
  LsAsync,
  PortAsync,
  GetAsync,
  DirectoryAsync,
  ListAsync,
  SystemAsync,
  SystAsync,
  QuitAsync,
  SizeAsync,
  PutAsync,
  AppendAsync,
  FileSizeAsync,
  RqAbort,
  MkdAsync,
  RmdAsync,
  RenameAsync,
  DeleAsync,
  RenAsync,
  RenToAsync,
  RenFromAsync,
  DeleteAsync,
  MkdirAsync,
  RmdirAsync,
  PwdAsync,
  QuoteAsync,
  CDupAsync,
  DoQuoteAsync,
  TransmitAsync,
  TypeSetAsync,
  RestAsync,
  RestGetAsync,
  RestartGetAsync,
};

// The name the log prints for a request kind ("ConnectAsync", ...).
const char* FtpRequestName(TFtpRequest rq);

enum class TFtpStep {
  stepNone,
  stepOpen,
  stepUser,
  stepPass,
  stepCwd,
  stepSize,
  stepMkd,
  stepRmd,
  stepRenFrom,
  stepRenTo,
  stepGet,
  stepDir,
  stepQuit,
  stepSyst,
  stepDele,
  stepPwd,
  stepQuote,
  stepPut,
  stepTypeSet,
  stepRest,
  stepCDup,
  stepLs,
  stepAppend,
  stepPort,
};

// A set of steps, one bit per step.
class TFtpSteps {
 public:
  TFtpSteps() = default;
  TFtpSteps(std::initializer_list<TFtpStep> steps) {
    for (auto s : steps) Include(s);
  }
  bool Contains(TFtpStep s) const { return bits_ & Bit(s); }
  void Include(TFtpStep s) { bits_ |= Bit(s); }
  void Exclude(TFtpStep s) { bits_ &= ~Bit(s); }
  bool Empty() const { return bits_ == 0; }
  void Clear() { bits_ = 0; }

 private:
  static std::uint32_t Bit(TFtpStep s) { return 1u << static_cast<int>(s); }
  std::uint32_t bits_ = 0;
};

enum class TFtpClientState {
  ftpStateClosed,
  ftpStateReady,
  ftpStateStepDone,
  ftpStateResolving,
  ftpStateConnected,
  ftpStateAborting,
  ftpStateAwaitingWelcome,
  ftpStateAwaitingReply,
};

enum class TFtpShareMode { ftpShareCompat, ftpShareExclusive, ftpShareDenyWrite, ftpShareDenyRead, ftpShareDenyNone };

class FtpException : public Exception {
 public:
  using Exception::Exception;
};

using TFtpDisplay = std::function<void(QObject* Sender, std::string& Msg)>;
using TFtpCommand = std::function<void(QObject* Sender, std::string& Cmd)>;
using TFtpProgress = std::function<void(QObject* Sender, std::int64_t Count, bool& Abort)>;
using TFtpRequestDone = std::function<void(QObject* Sender, TFtpRequest RqType, std::uint16_t Error)>;
using TFtpReadyToTransmit = std::function<void(QObject* Sender, bool& bCancel)>;
using TFtpSessionEvent = std::function<void(QObject* Sender, std::uint16_t Error)>;
