#pragma once
// Kinds, steps, states and event types of the FTP client component.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/EnumSet.h"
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
  RestartGetAsync,  // the last kind: the name table in FtpRequests.cpp ends with it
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
using TFtpSteps = platform::EnumSet<TFtpStep>;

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
