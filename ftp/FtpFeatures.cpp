// The server's features (FEAT, RFC 2389), asked once the session is logged in
// (and encrypted, where it is), and UTF-8 names switched on where offered
// (OPTS UTF8 ON, RFC 2640).

#include "ftp/ReplyParsing.h"
#include "ftp/TCustomFtpCli.h"

void TCustomFtpCli::FeatStep() {
  FFeatures = {};
  StartCommand(TFtpRequest::ConnectAsync, "FEAT", {211}, &TCustomFtpCli::FeatDone);
  FNext = &TCustomFtpCli::FeatReplyLine;
}

void TCustomFtpCli::FeatReplyLine() {
  // The features stand on the lines before the reply's last; that one is judged as any reply's.
  int code = 0;
  const ReplyLineKind kind = ClassifyReplyLine(FLastResponse, code);
  if (kind != ReplyLineKind::Text && kind != ReplyLineKind::Continuation) {
    HandleCommandReply();
    return;
  }
  DisplayReply();
  ReadFeatureLine(FLastResponse, FFeatures);
}

void TCustomFtpCli::FeatDone() {
  // A server without FEAT refuses it; the session goes on without extensions.
  if (ErrorCode != 0) FFeatures = {};
  AcceptAnyReply();
}

void TCustomFtpCli::OptsStep() {
  // Servers that speak UTF-8 anyway may refuse the option (pyftpdlib 501,
  // pure-ftpd 504); names go back as they came either way.
  StartCommand(TFtpRequest::ConnectAsync, "OPTS UTF8 ON", {}, &TCustomFtpCli::AcceptAnyReply);
}

void TCustomFtpCli::AcceptAnyReply() {
  ErrorCode = 0;
  FErrorMessage.clear();
  FinishRequest(0);
}
