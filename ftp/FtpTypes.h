#pragma once
// Kinds, steps, states and event types of the FTP client component.

#include <cstdint>
#include <functional>
#include <string>

#include "net/TlsCertificate.h"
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
  stepAuth,
  stepPbsz,
  stepProt,
  stepFeat,
  stepOpts,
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

// What the server offers, from its answer to FEAT (RFC 2389) after the
// login; nothing where it has no FEAT. MLST implies MLSD (RFC 3659).
struct TFtpFeatures {
  bool Mlsd = false;
  bool Mlst = false;
  bool Utf8 = false;
  bool Size = false;
  bool Mdtm = false;
  bool RestStream = false;
  bool Epsv = false;
};

// How a session is encrypted, in the order (and with the values) a site's
// profile stores: plain FTP; TLS when the server offers it (AUTH TLS), else
// plain; TLS required after AUTH TLS (explicit); TLS from the first byte on
// (implicit, port 990 by default).
enum class TFtpEncryption { ftpPlain, ftpTlsIfOffered, ftpTlsExplicit, ftpTlsImplicit };

// What the server's certificate is: the site as the user named it, the
// certificate, and why the system's authorities do not vouch for it for that
// name (empty when they do).
struct TFtpCertificateQuestion {
  std::string HostName;
  int Port = 0;
  TTlsCertificate Certificate;
  std::string Problem;
};

// The answer: cancel the connect; trust the certificate for this session; or
// trust it for this site from now on (which the one who asked keeps).
enum class TFtpCertificateTrust { ftpTrustCancel, ftpTrustOnce, ftpTrustAlways };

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
using TFtpCertificateCheck =
    std::function<void(QObject* Sender, const TFtpCertificateQuestion& Question, TFtpCertificateTrust& Trust)>;
