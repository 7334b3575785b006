// The request catalogue: single commands and the sequences built of them.

#include "ftp/TCustomFtpCli.h"

#include "platform/Folders.h"

using S = TFtpStep;
using R = TFtpRequest;

namespace {
// In the order of TFtpRequest, the last kind last.
constexpr const char* kRequestNames[] = {
    "none",          "OpenAsync",      "UserAsync",     "PassAsync",       "CwdAsync",
    "ConnectAsync",  "ReceiveAsync",   "DirAsync",      "LsAsync",         "PortAsync",
    "GetAsync",      "DirectoryAsync", "ListAsync",     "SystemAsync",     "SystAsync",
    "QuitAsync",     "SizeAsync",      "PutAsync",      "AppendAsync",     "FileSizeAsync",
    "RqAbort",       "MkdAsync",       "RmdAsync",      "RenameAsync",     "DeleAsync",
    "RenAsync",      "RenToAsync",     "RenFromAsync",  "DeleteAsync",     "MkdirAsync",
    "RmdirAsync",    "PwdAsync",       "QuoteAsync",    "CDupAsync",       "DoQuoteAsync",
    "TransmitAsync", "TypeSetAsync",   "RestAsync",     "RestGetAsync",    "RestartGetAsync"};
// Ties the table to the enumeration: while RestartGetAsync is the last kind, a kind without a name
// or a name without a kind stops the build.
static_assert(std::size(kRequestNames) == static_cast<std::size_t>(TFtpRequest::RestartGetAsync) + 1,
              "one name for each request kind");

// The size of a local file, or -1 when there is none.
std::int64_t LocalFileSize(const std::string& name) {
  // The name is passed to FindFirstFileA as a search pattern, and the size of the first entry
  // found is returned; the search handle is closed at once.
  platform::WIN32_FIND_DATAA data;
  const platform::HANDLE search = platform::FindFirstFileA(name.c_str(), &data);
  if (search == platform::INVALID_HANDLE_VALUE) return -1;
  platform::FindClose(search);
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967296 + 5 = 4294967301.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
}  // namespace

// A value past the table gives an empty name rather than a read beyond it.
const char* FtpRequestName(TFtpRequest rq) {
  const auto i = static_cast<std::size_t>(rq);
  return i < std::size(kRequestNames) ? kRequestNames[i] : "";
}

// --- Single commands -------------------------------------------------------

void TCustomFtpCli::UserAsync() {
  // Thrown before anything is sent: a direct caller gets the exception, and inside a sequence
  // StartSequence or RunNextStep catches it.
  if (FUserName.empty()) throw FtpException("UserName emtpy");
  CurrentStep = S::stepUser;
  StartCommand(R::UserAsync, "USER " + FUserName, {331, 230});
}

void TCustomFtpCli::PassAsync() {
  if (FPassWord.empty()) throw FtpException("Password emtpy");
  CurrentStep = S::stepPass;
  StartCommand(R::PassAsync, "PASS " + FPassWord, {230});
}

void TCustomFtpCli::CwdAsync() {
  if (FHostDirName.empty()) throw FtpException("HostDirName emtpy");
  CurrentStep = S::stepCwd;
  // A name's size answered in one folder says nothing of the name in another.
  SizeAnswer = -1;
  StartCommand(R::CwdAsync, "CWD " + FHostDirName, {200, 250, 257});
}

void TCustomFtpCli::CDupAsync() {
  CurrentStep = S::stepCDup;
  SizeAnswer = -1;
  StartCommand(R::CDupAsync, "CDUP", {250});
}

void TCustomFtpCli::PwdAsync() {
  CurrentStep = S::stepPwd;
  StartCommand(R::PwdAsync, "PWD", {250, 257});
}

void TCustomFtpCli::MkdAsync() {
  CurrentStep = S::stepMkd;
  StartCommand(R::MkdAsync, "MKD " + FHostFileName, {257});
}

void TCustomFtpCli::RmdAsync() {
  CurrentStep = S::stepRmd;
  StartCommand(R::RmdAsync, "RMD " + FHostFileName, {250, 257});
}

void TCustomFtpCli::DeleAsync() {
  CurrentStep = S::stepDele;
  StartCommand(R::DeleAsync, "DELE " + FHostFileName, {250, 257});
}

void TCustomFtpCli::RenFromAsync() {
  CurrentStep = S::stepRenFrom;
  StartCommand(R::RenFromAsync, "RNFR " + FHostFileName, {350});
}

void TCustomFtpCli::RenToAsync() {
  CurrentStep = S::stepRenTo;
  // RNTO takes the new name from FLocalFileName, while RNFR took the old one from FHostFileName;
  // CheckSequenceArguments checks each field for its step.
  StartCommand(R::RenToAsync, "RNTO " + FLocalFileName, {250, 257});
}

void TCustomFtpCli::SizeAsync() {
  CurrentStep = S::stepSize;
  // Both are cleared first, so a failed SIZE leaves no size behind from an earlier reply.
  FSizeResult = 0;
  SizeAnswer = -1;
  StartCommand(R::SizeAsync, "SIZE " + FHostFileName, {213});
}

void TCustomFtpCli::SystAsync() {
  CurrentStep = S::stepSyst;
  StartCommand(R::SystAsync, "SYST", {215});
}

void TCustomFtpCli::TypeSetAsync() {
  CurrentStep = S::stepTypeSet;
  StartCommand(R::TypeSetAsync, std::string("TYPE ") + FTransferType, {200});
}

void TCustomFtpCli::TypeBinaryAsync() {
  SetBinary(true);
  TypeSetAsync();
}

void TCustomFtpCli::TypeAsciiAsync() {
  SetBinary(false);
  TypeSetAsync();
}

void TCustomFtpCli::QuoteAsync() {
  CurrentStep = S::stepQuote;
  // The whole command line is FLocalFileName as it stands, with no command word added.
  StartCommand(R::QuoteAsync, FLocalFileName, {});
}

void TCustomFtpCli::QuitAsync() {
  CurrentStep = S::stepQuit;
  StartCommand(R::QuitAsync, "QUIT", {221}, &TCustomFtpCli::CloseAfterQuit);
}

void TCustomFtpCli::RestAsync() {
  CurrentStep = S::stepRest;
  // The value is -1 for a missing local file and 0 for an empty one. REST goes out only for a
  // positive size: a 1000-byte file sends REST 1000, and GET then resumes at 1000 if the server
  // answers 350.
  RestartOffset = LocalFileSize(FLocalFileName);
  if (RestartOffset > 0) {
    StartCommand(R::RestAsync, "REST " + std::to_string(RestartOffset), {});
    return;
  }
  // Without an offset no command goes out and the step ends here, with the reply handler reset and
  // no follow-up set.
  RequestDoneSent = false;
  FNext = &TCustomFtpCli::HandleCommandReply;
  AfterReply = nullptr;
  FinishRequest(0);
}

// --- Sequences -------------------------------------------------------------

void TCustomFtpCli::ConnectAsync() {
  // The steps form a set, not a list: StartNextStep runs them in its own fixed order and skips
  // those that the settings or earlier replies make needless.
  StartSequence(R::ConnectAsync, {S::stepOpen, S::stepAuth, S::stepUser, S::stepPass, S::stepPbsz, S::stepProt,
                                  S::stepFeat, S::stepOpts});
}
void TCustomFtpCli::GetAsync() { StartSequence(R::GetAsync, {S::stepPort, S::stepGet}); }
void TCustomFtpCli::PutAsync() { StartSequence(R::PutAsync, {S::stepPort, S::stepPut}); }
void TCustomFtpCli::AppendAsync() { StartSequence(R::AppendAsync, {S::stepPort, S::stepAppend}); }
void TCustomFtpCli::DirAsync() { StartSequence(R::DirAsync, {S::stepPort, S::stepDir}); }
void TCustomFtpCli::LsAsync() { StartSequence(R::LsAsync, {S::stepPort, S::stepLs}); }
void TCustomFtpCli::RestGetAsync() { StartSequence(R::RestGetAsync, {S::stepPort, S::stepRest, S::stepGet}); }
void TCustomFtpCli::RenAsync() { StartSequence(R::RenAsync, {S::stepRenFrom, S::stepRenTo}); }

namespace {
// The steps of a sequence that opens its own session and closes it at the end.
TFtpSteps Session(std::initializer_list<TFtpStep> middle) {
  // Puts the open, login, encryption and feature steps and QUIT around the given ones; QUIT runs
  // last because it is last in StartNextStep's order.
  TFtpSteps steps{S::stepOpen, S::stepAuth, S::stepUser, S::stepPass, S::stepPbsz,
                  S::stepProt, S::stepFeat, S::stepOpts, S::stepQuit};
  for (auto s : middle) steps.Include(s);
  return steps;
}
}  // namespace

void TCustomFtpCli::ReceiveAsync() {
  StartSequence(R::ReceiveAsync, Session({S::stepCwd, S::stepTypeSet, S::stepPort, S::stepGet}));
}
void TCustomFtpCli::RestartGetAsync() {
  StartSequence(R::RestartGetAsync, Session({S::stepCwd, S::stepTypeSet, S::stepPort, S::stepRest, S::stepGet}));
}
void TCustomFtpCli::TransmitAsync() {
  StartSequence(R::TransmitAsync, Session({S::stepCwd, S::stepTypeSet, S::stepPort, S::stepPut}));
}
void TCustomFtpCli::AppendFileAsync() {
  StartSequence(R::TransmitAsync, Session({S::stepCwd, S::stepTypeSet, S::stepPort, S::stepAppend}));
}
void TCustomFtpCli::DirectoryAsync() {
  StartSequence(R::DirectoryAsync, Session({S::stepCwd, S::stepPort, S::stepDir}));
}
void TCustomFtpCli::ListAsync() { StartSequence(R::ListAsync, Session({S::stepCwd, S::stepPort, S::stepLs})); }
void TCustomFtpCli::SystemAsync() { StartSequence(R::SystemAsync, Session({S::stepSyst})); }
void TCustomFtpCli::FileSizeAsync() { StartSequence(R::SizeAsync, Session({S::stepCwd, S::stepSize})); }
void TCustomFtpCli::MkdirAsync() { StartSequence(R::MkdirAsync, Session({S::stepCwd, S::stepMkd})); }
void TCustomFtpCli::RmdirAsync() { StartSequence(R::RmdirAsync, Session({S::stepCwd, S::stepRmd})); }
void TCustomFtpCli::DeleteAsync() { StartSequence(R::DeleteAsync, Session({S::stepCwd, S::stepDele})); }
void TCustomFtpCli::RenameAsync() {
  StartSequence(R::RenameAsync, Session({S::stepCwd, S::stepRenFrom, S::stepRenTo}));
}
void TCustomFtpCli::DoQuoteAsync() { StartSequence(R::DoQuoteAsync, Session({S::stepCwd, S::stepQuote})); }

void TCustomFtpCli::StartSequence(TFtpRequest RqType, TFtpSteps Steps) {
  // Only a sequence that opens its own session is refused while a session is open; those without
  // stepOpen, such as GetAsync, run in the open session.
  if (SessionOpen && Steps.Contains(S::stepOpen)) throw FtpException("FTP component already connected");
  EnsureIdle();
  // Refuse at once what a later step would refuse from inside a socket event,
  // where the sequence could no longer end.
  CheckSequenceArguments(Steps);
  // SavedStatusCode stays -1 unless stepQuit runs. That step saves the reply before QUIT, so the
  // request's last real reply outlives the quit.
  SavedResponse = FLastResponse;
  SavedStatusCode = -1;
  FRequestType = RqType;
  ErrorCode = 0;
  PendingSteps = Steps;
  CurrentStep = S::stepNone;
  InSequence = true;
  FLastResponse.clear();
  FErrorMessage.clear();
  try {
    StartNextStep();
  } catch (const FtpException& e) {
    // The first step refused before it began (not connected, say): so did the request.
    if (!RequestRunning()) {
      // The sequence state is cleared before rethrowing, so the client is not left inside a
      // sequence that never started.
      EndSequence();
      throw;
    }
    // Once a command has gone out, the refusal ends the request instead of reaching the caller.
    FailRequest(kClientFailure, e.what());
  } catch (const std::exception& e) {
    // A failure, not a refusal (a command the socket could not send, say): the request ends with it.
    FailRequest(kClientFailure, e.what());
  }
}

void TCustomFtpCli::EndSequence() {
  InSequence = false;
  ContinueSequence = nullptr;
  PendingSteps.Clear();
}

// Each field is checked only when a pending step puts it on a command line; the host file name
// serves every step from GET to SIZE listed here.
void TCustomFtpCli::CheckSequenceArguments(TFtpSteps Steps) {
  auto uses = [&](std::initializer_list<TFtpStep> steps) {
    for (auto s : steps)
      if (Steps.Contains(s)) return true;
    return false;
  };
  if (uses({S::stepUser})) CheckCommandLine(FUserName);
  if (uses({S::stepPass})) CheckCommandLine("PASS " + FPassWord);
  if (uses({S::stepCwd})) CheckCommandLine(FHostDirName);
  if (uses({S::stepGet, S::stepPut, S::stepAppend, S::stepDir, S::stepLs, S::stepMkd, S::stepRmd, S::stepDele,
            S::stepRenFrom, S::stepSize}))
    CheckCommandLine(FHostFileName);
  if (uses({S::stepRenTo, S::stepQuote})) CheckCommandLine(FLocalFileName);
}

void TCustomFtpCli::RunNextStep() {
  // Running inside an event of the sockets, a refusal could reach nobody: the
  // request ends with it instead.
  try {
    StartNextStep();
  } catch (const std::exception& e) {
    FailRequest(kClientFailure, e.what());
  }
}

void TCustomFtpCli::StartNextStep() {
  // Set before any step starts, so it is already in place when a step ends inside its own call, as
  // RestAsync without an offset does.
  ContinueSequence = &TCustomFtpCli::RunNextStep;

  // The order in which steps run, whatever order a caller listed them in; TFtpSteps records only
  // which steps are present.
  static const TFtpStep order[] = {S::stepOpen,    S::stepAuth,  S::stepUser,    S::stepPass,  S::stepPbsz,
                                   S::stepProt,    S::stepFeat,  S::stepOpts,    S::stepCwd,   S::stepCDup,
                                   S::stepTypeSet, S::stepPort,  S::stepRest,    S::stepGet,   S::stepPut,
                                   S::stepAppend,  S::stepDir,   S::stepLs,      S::stepSyst,  S::stepMkd,
                                   S::stepRmd,     S::stepRenFrom, S::stepRenTo, S::stepSize,  S::stepDele,
                                   S::stepPwd,     S::stepQuote, S::stepQuit};
  for (TFtpStep step : order) {
    // Every step leaves the set before it runs or is skipped, so each runs at most once and every
    // call moves the sequence forward.
    if (!PendingSteps.Contains(step)) continue;
    PendingSteps.Exclude(step);
    switch (step) {
      case S::stepPass:
        // After 230 to USER the password is not asked for.
        if (CurrentStep == S::stepUser && FStatusCode != 331) continue;
        CurrentStep = step;
        PassAsync();
        return;
      case S::stepCwd:
        // Without a folder name the session stays in the folder the login put it in.
        if (FHostDirName.empty()) continue;
        CwdAsync();
        return;
      case S::stepGet:
        // The offset holds only after REST was answered with 350: REST 1000 with 350 keeps 1000. A
        // skipped REST (offset -1 or 0), any other reply, or no REST step at all (CurrentStep is
        // then stepPort) gives 0.
        if (!(CurrentStep == S::stepRest && RestartOffset >= 0 && FStatusCode == 350)) RestartOffset = 0;
        CurrentStep = step;
        GetStep();
        return;
      case S::stepAuth:
        // AUTH runs only in these two encryption modes; any other setting skips it.
        if (FEncryption != TFtpEncryption::ftpTlsIfOffered && FEncryption != TFtpEncryption::ftpTlsExplicit) continue;
        break;
      case S::stepPbsz:
      case S::stepProt:
        // After a session that went on unencrypted.
        if (!SessionEncrypted()) continue;
        break;
      case S::stepOpts:
        // OPTS UTF8 is sent only when the FEAT reply offered UTF-8.
        if (!FFeatures.Utf8) continue;
        break;
      case S::stepQuit:
        SavedResponse = FLastResponse;
        SavedStatusCode = FStatusCode;
        QuitAsync();
        return;
      default:
        break;
    }
    CurrentStep = step;
    switch (step) {
      case S::stepOpen: OpenAsync(); break;
      case S::stepAuth: AuthStep(); break;
      case S::stepPbsz: PbszStep(); break;
      case S::stepProt: ProtStep(); break;
      case S::stepFeat: FeatStep(); break;
      case S::stepOpts: OptsStep(); break;
      case S::stepUser: UserAsync(); break;
      case S::stepCDup: CDupAsync(); break;
      case S::stepTypeSet: TypeSetAsync(); break;
      case S::stepPort: PortAsync(); break;
      case S::stepRest: RestAsync(); break;
      case S::stepPut: PutStep(); break;
      case S::stepAppend: AppendStep(); break;
      case S::stepDir: DirStep(); break;
      case S::stepLs: LsStep(); break;
      case S::stepSyst: SystAsync(); break;
      case S::stepMkd: MkdAsync(); break;
      case S::stepRmd: RmdAsync(); break;
      case S::stepRenFrom: RenFromAsync(); break;
      case S::stepRenTo: RenToAsync(); break;
      case S::stepSize: SizeAsync(); break;
      case S::stepDele: DeleAsync(); break;
      case S::stepPwd: PwdAsync(); break;
      case S::stepQuote: QuoteAsync(); break;
      default: break;
    }
    return;
  }
  // No pending step is left, so the sequence has run through and the request finishes with code 0.
  PendingSteps.Clear();
  ContinueSequence = nullptr;
  RequestDoneSent = false;
  FinishRequest(0);
}
