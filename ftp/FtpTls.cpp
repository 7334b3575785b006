// Encrypted sessions (FTP over TLS): AUTH TLS and the handshake, the question
// about the server's certificate, PBSZ and PROT, and the data connections'
// handshakes, which resume the control connection's session.

#include "ftp/TCustomFtpCli.h"

bool TCustomFtpCli::SessionEncrypted() const { return ControlSocket && ControlSocket->TlsActive(); }

// --- Control connection ------------------------------------------------------

void TCustomFtpCli::AuthStep() { StartCommand(TFtpRequest::ConnectAsync, "AUTH TLS", {234}, &TCustomFtpCli::AuthReply); }

void TCustomFtpCli::AuthReply() {
  if (ErrorCode == 0)
    StartControlTls();
  else
    EncryptionRefused("The server does not offer TLS: the session goes on unencrypted", "AUTH TLS");
}

void TCustomFtpCli::EncryptionRefused(const std::string& Note, const std::string& Refused) {
  if (FEncryption == TFtpEncryption::ftpTlsIfOffered) {
    DisplayText("! " + Note);
    ErrorCode = 0;
    FErrorMessage.clear();
    FinishRequest(0);
    return;
  }
  EndSession("Encryption is required, but the server refused " + Refused + ": " + FLastResponse);
}

void TCustomFtpCli::StartControlTls() {
  // Before our first handshake message the server has nothing to say: more
  // behind its go-ahead is no TLS.
  if (ReplyLength > 0) {
    EndSession("The server sent more than its reply to AUTH TLS");
    return;
  }
  TlsPending = true;
  try {
    ControlSocket->StartTls(FHostName);
  } catch (const ESocketException& e) {
    EndSession(e.what());
  }
}

void TCustomFtpCli::ControlTlsDone(std::uint16_t Error) {
  if (Error != 0) {
    EndSession(ControlSocket->TlsError());
    return;
  }
  DisplayText("! TLS session: " + ControlSocket->TlsVersion() + ", " + ControlSocket->TlsCipher());
  // Nothing the server says is read until its certificate is accepted.
  ControlSocket->Pause();
  platform::PostMessageA(NotifyWindow.Handle(), MsgCheckCertificate, 0, CertificateCheck);
}

void TCustomFtpCli::CheckCertificate(int Check) {
  if (Check != CertificateCheck || !TlsPending || !SessionEncrypted()) return;
  sockaddr_in peer{};
  int length = sizeof peer;
  ControlSocket->GetPeerSockAddr(peer, length);
  const TFtpCertificateQuestion question{FHostName, ntohs(peer.sin_port), ControlSocket->PeerCertificate(),
                                         ControlSocket->CertificateProblem()};
  TFtpCertificateTrust trust =
      question.Problem.empty() ? TFtpCertificateTrust::ftpTrustOnce : TFtpCertificateTrust::ftpTrustCancel;
  const std::shared_ptr<bool> alive = FAlive;
  if (OnCertificateCheck) {
    const TFtpCertificateCheck handler = OnCertificateCheck;
    handler(this, question, trust);
  }
  if (!*alive) return;
  ExtendWait();
  // The session the question was about may have ended while a person thought about it.
  if (Check != CertificateCheck || !TlsPending || !SessionEncrypted()) return;
  if (trust == TFtpCertificateTrust::ftpTrustCancel) {
    EndSession(question.Problem.empty() ? "The server's certificate was refused"
                                        : "The server's certificate is not trusted: " + question.Problem);
    return;
  }
  TlsPending = false;
  ControlSocket->Resume();
  // Implicit TLS: the welcome comes (or has come) next. Explicit: AUTH is done.
  if (FState != TFtpClientState::ftpStateAwaitingWelcome) FinishRequest(0);
}

void TCustomFtpCli::ForgetSessionTls() {
  ++CertificateCheck;
  TlsPending = false;
  FDataProtected = false;
}

// --- Data connections ----------------------------------------------------------

void TCustomFtpCli::PbszStep() {
  // Required before PROT; what the server answers does not matter, PROT's answer does.
  StartCommand(TFtpRequest::ConnectAsync, "PBSZ 0", {}, &TCustomFtpCli::AcceptAnyReply);
}

void TCustomFtpCli::ProtStep() { StartCommand(TFtpRequest::ConnectAsync, "PROT P", {200}, &TCustomFtpCli::ProtReply); }

void TCustomFtpCli::ProtReply() {
  if (ErrorCode != 0) {
    EncryptionRefused("The server does not encrypt data connections: files and listings go unencrypted",
                      "to encrypt the data connections");
    return;
  }
  FDataProtected = true;
  FinishRequest(0);
}

void TCustomFtpCli::SecureDataConnection() {
  if (!DataEncrypted() || DataSocket->State() != TSocketState::wsConnected) return;
  DataSocket->OnTlsDone = [this](QObject*, std::uint16_t e) { DataTlsDone(e); };
  try {
    DataSocket->StartTls(FHostName, ControlSocket->TlsSession());
  } catch (const ESocketException& e) {
    KeepTransferError(kClientFailure, std::string("Data connection: ") + e.what());
    DataSocket->Close();
  }
}

void TCustomFtpCli::DataTlsDone(std::uint16_t Error) {
  // A failed handshake closes the connection; the server's reply ends the transfer.
  if (Error != 0) {
    KeepDataSocketError(Error);
    return;
  }
  // Only the server the user accepted may deliver or take the file.
  if (DataSocket->PeerCertificate().Fingerprint != ControlSocket->PeerCertificate().Fingerprint) {
    KeepTransferError(kClientFailure, "Data connection: the server's certificate differs from the control connection's");
    DataSocket->Close();
  }
}
