// TLS as a client under the socket's reads and sends (OpenSSL). OpenSSL reads
// and writes the connection through a BIO of our own that calls the socket's
// platform reads and sends, so it never blocks: what would block is answered
// "retry", and the socket's next read or write event continues the work.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "net/FireEvent.h"
#include "net/WSocket.h"
#include "platform/Messages.h"

using namespace platform;
using net::Fire;

namespace {

// The code a connection closes with when TLS fails on it, and reads report
// afterwards: the connection was aborted on our side.
constexpr int kTlsFailure = WSAECONNABORTED;

std::string NameText(X509_NAME* name) {
  if (!name) return {};
  BIO* out = BIO_new(BIO_s_mem());
  // "C=DE, O=Example, CN=host", UTF-8, control characters escaped: the text
  // comes from the server and is shown to the user.
  X509_NAME_print_ex(out, name, 0,
                     XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_CTRL);
  char* data = nullptr;
  const long length = BIO_get_mem_data(out, &data);
  std::string text(data, static_cast<std::size_t>(length > 0 ? length : 0));
  BIO_free(out);
  return text;
}

std::string TimeText(const ASN1_TIME* time) {
  std::tm tm{};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

std::string FingerprintText(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    if (i > 0) text += ':';
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

TTlsCertificate Describe(X509* certificate) {
  if (!certificate) return {};
  return {NameText(X509_get_subject_name(certificate)), NameText(X509_get_issuer_name(certificate)),
          TimeText(X509_get0_notBefore(certificate)), TimeText(X509_get0_notAfter(certificate)),
          FingerprintText(certificate)};
}

// A failed check of the certificate, in the words a person needs to judge it.
std::string ProblemText(int error, int depth, X509* certificate, const std::string& peerName) {
  const std::string whose = depth == 0 ? "" : "its issuer's certificate ";
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      return "self-signed certificate";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "issued by an authority that this computer does not trust";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return whose + "expired on " + TimeText(X509_get0_notAfter(certificate));
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return whose + "not valid before " + TimeText(X509_get0_notBefore(certificate));
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "made out to another name than " + peerName;
    default:
      return whose + X509_verify_cert_error_string(error);
  }
}

}  // namespace

std::optional<TTlsCertificate> ReadCertificateFile(const std::string& FileName) {
  BIO* file = BIO_new_file(FileName.c_str(), "r");
  X509* certificate = file ? PEM_read_bio_X509(file, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(file);
  // A failure leaves nothing behind for the next handshake's error check.
  ERR_clear_error();
  if (!certificate) return std::nullopt;
  const TTlsCertificate described = Describe(certificate);
  X509_free(certificate);
  return described;
}

// OpenSSL's calls into the socket: the BIO's reads and writes, and the
// certificate check's report of each failure.
struct TlsCallbacks {
  static TCustomTlsWSocket* Socket(BIO* bio) { return static_cast<TCustomTlsWSocket*>(BIO_get_data(bio)); }

  static int Read(BIO* bio, char* out, int length) {
    TCustomTlsWSocket* socket = Socket(bio);
    BIO_clear_retry_flags(bio);
    const int n = socket->TCustomSocksWSocket::ReadFromSocket(out, length, 0);
    if (n > 0) socket->FTrafficTick = GetTickCount();
    if (n == 0) socket->FTransportEnded = true;
    if (n >= 0) return n;
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
      BIO_set_retry_read(bio);
    else
      socket->FTlsIoError = error;
    return -1;
  }

  static int Write(BIO* bio, const char* data, int length) {
    TCustomTlsWSocket* socket = Socket(bio);
    BIO_clear_retry_flags(bio);
    const int n = socket->TCustomSocksWSocket::TransmitChunk(data, length);
    if (n > 0) {
      socket->FTrafficTick = GetTickCount();
      return n;
    }
    const int error = n < 0 ? WSAGetLastError() : WSAEWOULDBLOCK;
    if (error == WSAEWOULDBLOCK)
      BIO_set_retry_write(bio);
    else
      socket->FTlsIoError = error;
    return -1;
  }

  // OpenSSL asks whether the connection has ended to tell a cut from a failure.
  static long Control(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_EOF) return Socket(bio)->FTransportEnded ? 1 : 0;
    return command == BIO_CTRL_FLUSH ? 1 : 0;
  }

  static int Create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
  }

  // Every failure of the check is noted and the handshake goes on: the owner
  // decides once it can show the certificate.
  static int Verify(int ok, X509_STORE_CTX* store) {
    if (ok) return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* socket = ssl ? static_cast<TCustomTlsWSocket*>(SSL_get_app_data(ssl)) : nullptr;
    if (socket)
      socket->AddCertificateProblem(ProblemText(X509_STORE_CTX_get_error(store), X509_STORE_CTX_get_error_depth(store),
                                                X509_STORE_CTX_get_current_cert(store), socket->FPeerName));
    return 1;
  }

  static BIO_METHOD* Method() {
    static BIO_METHOD* method = [] {
      BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket");
      BIO_meth_set_write(m, Write);
      BIO_meth_set_read(m, Read);
      BIO_meth_set_ctrl(m, Control);
      BIO_meth_set_create(m, Create);
      return m;
    }();
    return method;
  }

  // One context for every connection of the process, made at the first use.
  static SSL_CTX* Context() {
    static SSL_CTX* context = [] {
      SSL_CTX* c = SSL_CTX_new(TLS_client_method());
      if (!c) return c;
      SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
      SSL_CTX_set_default_verify_paths(c);
      SSL_CTX_set_verify(c, SSL_VERIFY_PEER, Verify);
      // A send takes what is written of the caller's bytes, record by record;
      // a send that has to be retried comes from the same chunk, maybe longer.
      SSL_CTX_set_mode(c, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
      // Sessions are resumed only where the owner asks for it.
      SSL_CTX_set_session_cache_mode(c, SSL_SESS_CACHE_OFF);
      return c;
    }();
    return context;
  }
};

// ---- Starting and ending

TCustomTlsWSocket::~TCustomTlsWSocket() {
  if (FTlsPhase == TTlsPhase::tlsOpen && FHSocket != INVALID_SOCKET) SendTlsClose();
  FreeTls();
}

void TCustomTlsWSocket::FreeTls() {
  if (FSsl) SSL_free(FSsl);
  FSsl = nullptr;
  FTlsPhase = TTlsPhase::tlsOff;
  FPeerName.clear();
  FPeerCertificate = {};
  FCertificateProblem.clear();
  FTlsError.clear();
  FTlsIoError = 0;
  FReadWantsWrite = false;
  FWriteWantsRead = false;
  FStreamEnded = false;
  FTlsCloseReceived = false;
  FTransportEnded = false;
  FShutdownPending = false;
  FTlsCloseSent = false;
}

void TCustomTlsWSocket::ResetToDefaults() {
  TCustomSocksWSocket::ResetToDefaults();
  FreeTls();
}

void TCustomTlsWSocket::StartTls(const std::string& PeerName, const TTlsSession& Resume) {
  if (FState != TSocketState::wsConnected || FType != SOCK_STREAM || FTlsPhase != TTlsPhase::tlsOff) {
    ReportError("StartTls: the socket is not a connected plain stream");
    return;
  }
  SSL_CTX* context = TlsCallbacks::Context();
  SSL* ssl = context ? SSL_new(context) : nullptr;
  BIO* bio = ssl ? BIO_new(TlsCallbacks::Method()) : nullptr;
  if (!bio) {
    if (ssl) SSL_free(ssl);
    ReportError("StartTls: OpenSSL cannot start a session");
    return;
  }
  BIO_set_data(bio, this);
  SSL_set_bio(ssl, bio, bio);
  SSL_set_app_data(ssl, this);
  SSL_set_connect_state(ssl);
  if (!PeerName.empty() && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), PeerName.c_str()) != 1) {
    // A name, not an address: the server is told which of its names is meant.
    SSL_set_tlsext_host_name(ssl, PeerName.c_str());
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl, PeerName.c_str());
  }
  if (Resume) SSL_set_session(ssl, Resume.get());
  FSsl = ssl;
  FPeerName = PeerName;
  FTlsPhase = TTlsPhase::tlsHandshaking;
  ContinueHandshake();
}

void TCustomTlsWSocket::ContinueHandshake() {
  ERR_clear_error();
  const int result = SSL_do_handshake(FSsl);
  if (result == 1) {
    FinishHandshake();
    return;
  }
  const int error = SSL_get_error(FSsl, result);
  // The socket's next event continues it.
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
  FailTls("TLS handshake failed: " + FailureText(error), FTlsIoError != 0 ? FTlsIoError : kTlsFailure);
}

void TCustomTlsWSocket::FinishHandshake() {
  FTlsPhase = TTlsPhase::tlsOpen;
  X509* certificate = SSL_get0_peer_certificate(FSsl);
  FPeerCertificate = Describe(certificate);
  if (!certificate) {
    AddCertificateProblem("no certificate");
  } else if (const long result = SSL_get_verify_result(FSsl); result != X509_V_OK && FCertificateProblem.empty()) {
    // A resumed session brings the first connection's result, not its reasons.
    AddCertificateProblem(ProblemText(static_cast<int>(result), 0, certificate, FPeerName));
  }
  const SOCKET handle = FHSocket;
  Fire(OnTlsDone, this, std::uint16_t{0});
  if (FHSocket != handle || FTlsPhase != TTlsPhase::tlsOpen) return;
  // What waited for the handshake goes on now: the send chain (and OnDataSent,
  // as after a connection is established), and bytes OpenSSL has read already.
  PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_WRITE | (HoldsReceivedBytes() ? FD_READ : 0L));
}

void TCustomTlsWSocket::FailTls(const std::string& Why, int Error) {
  const bool handshaking = FTlsPhase == TTlsPhase::tlsHandshaking;
  FTlsPhase = TTlsPhase::tlsFailed;
  if (FTlsError.empty()) FTlsError = Why;
  ERR_clear_error();
  const SOCKET handle = FHSocket;
  if (handshaking) Fire(OnTlsDone, this, static_cast<std::uint16_t>(Error));
  if (handle == INVALID_SOCKET || FHSocket != handle) return;
  // The connection ends as if the peer had closed it, once the running handler has returned.
  PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, handle, FD_CLOSE | (static_cast<LPARAM>(Error & 0xFFFF) << 16));
}

std::string TCustomTlsWSocket::FailureText(int SslError) const {
  const unsigned long error = ERR_peek_last_error();
  if (SslError == SSL_ERROR_SSL && error != 0 && ERR_GET_REASON(error) != SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    const char* reason = ERR_reason_error_string(error);
    return reason ? reason : "error " + std::to_string(ERR_GET_REASON(error));
  }
  if (FTlsIoError != 0) return WSocketErrorText(FTlsIoError);
  return "the connection was closed";
}

void TCustomTlsWSocket::AddCertificateProblem(const std::string& Problem) {
  // One reason once, though several certificates of the chain may give it.
  if (FCertificateProblem == Problem || FCertificateProblem.find(Problem + "; ") != std::string::npos ||
      FCertificateProblem.ends_with("; " + Problem))
    return;
  if (!FCertificateProblem.empty()) FCertificateProblem += "; ";
  FCertificateProblem += Problem;
}

// ---- What the session is

std::string TCustomTlsWSocket::TlsVersion() const { return TlsActive() ? SSL_get_version(FSsl) : ""; }

std::string TCustomTlsWSocket::TlsCipher() const { return TlsActive() ? SSL_get_cipher_name(FSsl) : ""; }

bool TCustomTlsWSocket::TlsSessionReused() const { return TlsActive() && SSL_session_reused(FSsl) == 1; }

TTlsSession TCustomTlsWSocket::TlsSession() const {
  if (!TlsActive()) return {};
  SSL_SESSION* session = SSL_get1_session(FSsl);
  if (session && SSL_SESSION_is_resumable(session) != 1) {
    SSL_SESSION_free(session);
    session = nullptr;
  }
  return session ? TTlsSession(session, SSL_SESSION_free) : TTlsSession();
}

// ---- Events

LRESULT TCustomTlsWSocket::HandleWindowMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  const bool ours = Msg == WM_SOCKET_NOTIFY && FHSocket != INVALID_SOCKET && wParam == FHSocket && !FPaused;
  if (!ours || FTlsPhase == TTlsPhase::tlsOff || FTlsPhase == TTlsPhase::tlsFailed)
    return TCustomSocksWSocket::HandleWindowMessage(Msg, wParam, lParam);
  WORD events = WSAGETSELECTEVENT(lParam);
  const WORD error = WSAGETSELECTERROR(lParam);
  const SOCKET handle = FHSocket;
  if (FTlsPhase == TTlsPhase::tlsHandshaking) {
    // The handshake takes what the connection brings, and its room to send.
    if (events & (FD_READ | FD_WRITE | FD_CLOSE)) ContinueHandshake();
    if (FHSocket != handle) return 0;
    events &= ~(FD_READ | FD_WRITE);
    // A handshake that failed on the close has posted its own.
    if (FTlsPhase != TTlsPhase::tlsOpen) events &= ~FD_CLOSE;
  } else {
    if ((events & FD_WRITE) && FShutdownPending && SendTlsClose()) {
      FShutdownPending = false;
      TCustomSocksWSocket::Shutdown(SD_SEND);
    }
    // A read that had to send, or a send that had to read, goes on with this event.
    if ((events & FD_WRITE) && FReadWantsWrite) {
      FReadWantsWrite = false;
      events |= FD_READ;
    }
    if ((events & FD_READ) && FWriteWantsRead) {
      FWriteWantsRead = false;
      events |= FD_WRITE;
    }
  }
  if (events == 0) return 0;
  return TCustomSocksWSocket::HandleWindowMessage(Msg, wParam, static_cast<LPARAM>(events | (error << 16)));
}

bool TCustomTlsWSocket::NotifyDataAvailable(std::uint16_t Error) {
  if (FTlsPhase != TTlsPhase::tlsHandshaking) return TCustomSocksWSocket::NotifyDataAvailable(Error);
  // Started inside a data handler (after the server's go-ahead, say): what
  // follows in the same read event is the handshake's.
  ContinueHandshake();
  return true;
}

// ---- Reading

int TCustomTlsWSocket::ReadFromSocket(void* Buffer, int BufferSize, int Flags) {
  // An empty read probes the connection itself.
  if (FTlsPhase == TTlsPhase::tlsOff || BufferSize <= 0)
    return TCustomSocksWSocket::ReadFromSocket(Buffer, BufferSize, Flags);
  if (FTlsPhase != TTlsPhase::tlsOpen) {
    WSASetLastError(FTlsPhase == TTlsPhase::tlsHandshaking ? WSAEWOULDBLOCK
                                                           : (FTlsIoError != 0 ? FTlsIoError : kTlsFailure));
    return -1;
  }
  // OpenSSL hands out one record (16 KiB at most) per call: the caller's
  // buffer is filled with as many as have arrived.
  auto* out = static_cast<char*>(Buffer);
  int total = 0;
  while (total < BufferSize && !FStreamEnded && FTlsPhase == TTlsPhase::tlsOpen) {
    ERR_clear_error();
    std::size_t n = 0;
    const int result = SSL_read_ex(FSsl, out + total, static_cast<std::size_t>(BufferSize - total), &n);
    if (result == 1) {
      total += static_cast<int>(n);
      continue;
    }
    const int error = SSL_get_error(FSsl, result);
    if (error == SSL_ERROR_WANT_WRITE) FReadWantsWrite = true;
    // What came before a failure is handed out first; the next read reports it.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE && !EndOfStream(error) && total == 0) {
      WSASetLastError(FTlsIoError != 0 ? FTlsIoError : kTlsFailure);
      return -1;
    }
    break;
  }
  if (total > 0 || FStreamEnded) return total;
  WSASetLastError(WSAEWOULDBLOCK);
  return -1;
}

bool TCustomTlsWSocket::EndOfStream(int SslError) {
  if (SslError == SSL_ERROR_ZERO_RETURN) {
    if (FStreamEnded) return true;
    FTlsCloseReceived = FStreamEnded = true;
    // TLS's close ends the connection as the peer's close of a plain one does:
    // ours answers it (some servers wait for that before they close), and the
    // connection closes once the running handler has returned.
    SendTlsClose();
    PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_CLOSE);
    return true;
  }
  if (SslError == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    ERR_clear_error();
    FStreamEnded = true;
    return true;
  }
  FailTls("TLS failed: " + FailureText(SslError), FTlsIoError != 0 ? FTlsIoError : kTlsFailure);
  return false;
}

int TCustomTlsWSocket::RcvdCount() {
  if (FTlsPhase == TTlsPhase::tlsOff) return TCustomSocksWSocket::RcvdCount();
  if (FTlsPhase != TTlsPhase::tlsOpen) return 0;
  if (SSL_pending(FSsl) == 0 && !FStreamEnded) {
    // The next record, if it has arrived, tells how much there is.
    ERR_clear_error();
    char probe;
    std::size_t n = 0;
    if (const int result = SSL_peek_ex(FSsl, &probe, 1, &n); result != 1) {
      const int error = SSL_get_error(FSsl, result);
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) EndOfStream(error);
      return 0;
    }
  }
  return SSL_pending(FSsl);
}

int TCustomTlsWSocket::Resume() {
  const int result = TCustomSocksWSocket::Resume();
  if (result == 0 && HoldsReceivedBytes()) PostMessageA(FWindow.Handle(), WM_SOCKET_NOTIFY, FHSocket, FD_READ);
  return result;
}

bool TCustomTlsWSocket::HoldsReceivedBytes() { return FTlsPhase == TTlsPhase::tlsOpen && SSL_pending(FSsl) > 0; }

// ---- Sending

int TCustomTlsWSocket::TransmitChunk(const char* Data, int Len) {
  if (FTlsPhase == TTlsPhase::tlsOff) return TCustomSocksWSocket::TransmitChunk(Data, Len);
  // Held until the handshake is done; after a failure, or after TLS's close,
  // the connection's close is on its way.
  int total = 0;
  while (FTlsPhase == TTlsPhase::tlsOpen && !FTlsCloseSent && total < Len) {
    ERR_clear_error();
    std::size_t n = 0;
    const int result = SSL_write_ex(FSsl, Data + total, static_cast<std::size_t>(Len - total), &n);
    if (result == 1) {
      total += static_cast<int>(n);
      continue;
    }
    const int error = SSL_get_error(FSsl, result);
    if (error == SSL_ERROR_WANT_READ)
      FWriteWantsRead = true;
    else if (error != SSL_ERROR_WANT_WRITE)
      FailTls("TLS failed: " + FailureText(error), FTlsIoError != 0 ? FTlsIoError : kTlsFailure);
    break;
  }
  if (total > 0) return total;
  WSASetLastError(WSAEWOULDBLOCK);
  return -1;
}

bool TCustomTlsWSocket::SendTlsClose() {
  if (FTlsCloseSent || !FSsl) return true;
  ERR_clear_error();
  const int result = SSL_shutdown(FSsl);
  if (result < 0 && SSL_get_error(FSsl, result) == SSL_ERROR_WANT_WRITE) return false;
  ERR_clear_error();
  FTlsCloseSent = true;
  return true;
}

void TCustomTlsWSocket::Shutdown(int How) {
  if (FTlsPhase == TTlsPhase::tlsOpen && How == SD_SEND && !SendTlsClose()) {
    // The close goes first; the shutdown follows when there is room for it.
    FShutdownPending = true;
    return;
  }
  TCustomSocksWSocket::Shutdown(How);
}
