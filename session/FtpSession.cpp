// The session's hold on the client's events, the connect, and the events that
// only log and show the connection's state.

#include "session/FtpSession.h"

#include <QString>

#include "session/AnonymousPassword.h"

namespace session {

FtpSession::FtpSession(TFtpClient& FtpClient1, SessionState& State, SessionView& View, std::string TrustFile)
    : FtpClient1(FtpClient1), State(State), View(View), TrustFile(std::move(TrustFile)) {
  FtpClient1.OnDisplay = [this](QObject* Sender, std::string& Msg) { FtpClient1Display(Sender, Msg); };
  FtpClient1.OnSessionConnected = [this](QObject* Sender, std::uint16_t Error) {
    FtpClient1SessionConnected(Sender, Error);
  };
  FtpClient1.OnSessionClosed = [this](QObject* Sender, std::uint16_t Error) { FtpClient1SessionClosed(Sender, Error); };
  FtpClient1.OnRequestDone = [this](QObject* Sender, TFtpRequest RqType, std::uint16_t Error) {
    FtpClient1RequestDone(Sender, RqType, Error);
  };
  FtpClient1.OnProgress = [this](QObject* Sender, std::int64_t Count, bool& Abort) {
    FtpClient1Progress(Sender, Count, Abort);
  };
  FtpClient1.OnCertificateCheck = [this](QObject* Sender, const TFtpCertificateQuestion& Question,
                                         TFtpCertificateTrust& Trust) {
    FtpClient1CertificateCheck(Sender, Question, Trust);
  };
}

FtpSession::~FtpSession() {
  // Whatever the client reports on its way out reaches nobody.
  FtpClient1.OnDisplay = nullptr;
  FtpClient1.OnSessionConnected = nullptr;
  FtpClient1.OnSessionClosed = nullptr;
  FtpClient1.OnRequestDone = nullptr;
  FtpClient1.OnProgress = nullptr;
  FtpClient1.OnCertificateCheck = nullptr;
}

void FtpSession::Connect(const LoginFields& fields) {
  MaskedPassword = std::string(QString::fromStdString(fields.Password).size(), '?');
  FtpClient1.SetBinary(true);
  FtpClient1.SetHostDirName(fields.InitialDir);
  FtpClient1.SetHostName(fields.HostName);
  FtpClient1.SetPort(fields.Port);
  FtpClient1.SetUserName(fields.UserName.empty() ? "Anonymous" : fields.UserName);
  FtpClient1.SetPassWord(fields.Password.empty() ? MakeAnonymousPassword() : fields.Password);
  // Every request of the session, the windows' and the queues' too, runs on this client.
  FtpClient1.SetPassive(fields.Passive);
  FtpClient1.SetEncryption(fields.Encryption);
  FtpClient1.Connect();
}

void FtpSession::FtpClient1Display(QObject*, std::string& Msg) {
  View.Log(Msg.find("PASS ") != std::string::npos ? "> PASS " + MaskedPassword : Msg);
}

void FtpSession::FtpClient1SessionConnected(QObject*, std::uint16_t) {
  View.Log("Connected");
  View.ShowConnected(true);
}

std::string FtpSession::ConnectedStatus() const {
  if (FtpClient1.Encryption() != TFtpEncryption::ftpTlsIfOffered) return "Connected";
  // The log has said why.
  if (!FtpClient1.SessionEncrypted()) return "Connected, not encrypted";
  if (!FtpClient1.DataEncrypted()) return "Connected, files not encrypted";
  return "Connected";
}

void FtpSession::FtpClient1SessionClosed(QObject*, std::uint16_t) {
  State.Connected = false;
  View.Log("Disconnected");
  View.ShowConnected(false);
}

}  // namespace session
