/*
 * A scripted FTP server that listens on the loopback interface and plays back a list of steps
 * against one client. The builder methods run on the test's thread and only append Steps, each a
 * description and a closure. Start() hands the list to a server thread that runs the steps in
 * order on non-blocking sockets, parking in poll() beside an eventfd so the destructor can stop it
 * at any wait. What the test reads (command lines, received data, progress, failure, TLS
 * resumption) sits under mutex_. Each change posts a message to the test thread so its event loop
 * wakes at once.
 */
#include "tests/support/FakeFtpServer.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestCertificates.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <QFile>

namespace peers {

namespace {

// Bytes as a C-like string literal, so CR, LF and binary bytes show in messages.
std::string Quoted(const std::string& bytes) {
  // Output is capped so a long transfer cannot flood a message: 300 input bytes show the first
  // 200, then "... (300 bytes)". Bytes of 0x80 and above are copied as they are.
  constexpr std::size_t kMaxShown = 200;
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < kMaxShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\"";
  if (bytes.size() > kMaxShown) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Reads errno at once, before later calls can change it.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string TlsErrorText() {
  // An empty OpenSSL error queue (0) means the call failed without a library error, as when the
  // peer has gone.
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return "the connection ended";
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return text;
}

void SetNoDelay(int fd) {
  const int on = 1;
  // Turns off Nagle's algorithm so a short reply is sent at once instead of waiting for more data.
  // A failure is ignored.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// "PORT h1,h2,h3,h4,p1,p2" (the command word in any case) into an address and port.
bool ParsePort(const std::string& line, std::string& host, std::uint16_t& port) {
  if (line.size() < 5 || strncasecmp(line.c_str(), "PORT ", 5) != 0) return false;
  int n[6];
  std::istringstream in(line.substr(5));
  for (int i = 0; i < 6; ++i) {
    char comma = ',';
    // The first number has no comma before it, so the comma is preset. Each later one must follow
    // a ',' and lie in 0..255.
    if ((i > 0 && !(in >> comma)) || comma != ',' || !(in >> n[i]) || n[i] < 0 || n[i] > 255) return false;
  }
  in >> std::ws;
  // Trailing whitespace is allowed, but any other trailing text rejects the line.
  if (!in.eof()) return false;
  host = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
         std::to_string(n[3]);
  port = static_cast<std::uint16_t>(n[4] * 256 + n[5]);
  // Port 0 counts as invalid. Record then clears the host, since the line still starts with PORT.
  return port != 0;
}

// A socket listening on 127.0.0.1, on a port of the system's choosing.
int ListenOnLoopback(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Binding port 0 lets the system pick a port, and getsockname reads back which one it picked.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const std::string error = ErrnoText("fake FTP server cannot listen on 127.0.0.1");
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(error);
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

FakeFtpServer::FakeFtpServer() {
  // The stop signal is made first, because WaitReady polls on it in every wait of the server
  // thread.
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) throw std::runtime_error(ErrnoText("fake FTP server cannot create its stop signal"));
  try {
    listenFd_ = ListenOnLoopback(port_);
  } catch (...) {
    ::close(stopFd_);
    throw;
  }
  // Every script begins with this step, so a test's first step runs once a client is connected.
  Add("accept the control connection", [this](std::string& failure) { return AcceptNext(failure); });
}

FakeFtpServer::~FakeFtpServer() {
  // Writing to the eventfd makes every WaitReady return false. The running step then fails with an
  // empty failure and Run returns, so the join cannot hang on a waiting step.
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) < 0) std::perror("fake FTP server: stop");
    thread_.join();
  }
  // Sessions are freed before their contexts and before their sockets are closed.
  for (SSL* ssl : {controlTls_, dataTls_})
    if (ssl) SSL_free(ssl);
  if (tlsContext_) SSL_CTX_free(tlsContext_);
  for (SSL_CTX* context : otherContexts_) SSL_CTX_free(context);
  for (int fd : retiredFds_) ::close(fd);
  for (int fd : {controlFd_, dataFd_, listenFd_, passiveFd_, stopFd_})
    if (fd >= 0) ::close(fd);
  // A failure that WaitDone already returned is not reported a second time.
  if (!failure_.empty() && !reported_) ADD_FAILURE() << "fake FTP server: " << failure_ << Progress();
}

// ---- Building the script

FakeFtpServer& FakeFtpServer::Add(std::string what, std::function<bool(std::string&)> run) {
  // Once the thread runs it reads steps_, so a late step is refused with a test failure and the
  // chain goes on.
  if (started_) {
    ADD_FAILURE() << "fake FTP server: step \"" << what << "\" added after Start()";
    return *this;
  }
  steps_.push_back({std::move(what), std::move(run)});
  return *this;
}

FakeFtpServer& FakeFtpServer::AddExpect(std::string what, Matcher matches) {
  // A failed read passes its own failure through. Only a line that was read but does not match is
  // reported as "received ...".
  return Add(std::move(what), [this, matches = std::move(matches)](std::string& failure) {
    std::string line;
    if (!ReadLine(line, failure)) return false;
    if (matches(line)) return true;
    failure = "received " + Quoted(line);
    return false;
  });
}

FakeFtpServer& FakeFtpServer::Expect(const std::string& line) {
  return AddExpect("expect " + Quoted(line), [line](const std::string& got) { return got == line; });
}

FakeFtpServer& FakeFtpServer::ExpectPrefix(const std::string& prefix) {
  return AddExpect("expect a line starting with " + Quoted(prefix),
                   [prefix](const std::string& got) { return got.compare(0, prefix.size(), prefix) == 0; });
}

FakeFtpServer& FakeFtpServer::ExpectThat(const std::string& description, Matcher matches) {
  return AddExpect("expect a line that " + description, std::move(matches));
}

FakeFtpServer& FakeFtpServer::Reply(const std::string& line) { return Send(line + "\r\n"); }

FakeFtpServer& FakeFtpServer::Send(const std::string& bytes) {
  return Add("send " + Quoted(bytes), [this, bytes](std::string& failure) {
    return SendAll(controlFd_, bytes, "control", failure);
  });
}

FakeFtpServer& FakeFtpServer::Pause(int ms) {
  // Returns true on timeout (poll gives 0). If the stop signal arrives it returns false with no
  // failure, so Run ends quietly.
  return Add("pause " + std::to_string(ms) + " ms", [this, ms](std::string&) {
    // Only the stop signal ends the pause early.
    pollfd stop{stopFd_, POLLIN, 0};
    int n;
    while ((n = poll(&stop, 1, ms)) < 0 && errno == EINTR) {
    }
    return n == 0;
  });
}

FakeFtpServer& FakeFtpServer::AwaitClientBytes() {
  return Add("wait for the client's bytes", [this](std::string& failure) {
    if (controlFd_ < 0) {
      failure = "no control connection is open";
      return false;
    }
    // Only polls the socket, so the bytes stay buffered for the next Expect to read.
    return WaitReady(controlFd_, POLLIN);
  });
}

FakeFtpServer& FakeFtpServer::AddClose(int& fd, const std::string& connection, Closing how) {
  const char* verb = how == Closing::Reset ? "reset the " : how == Closing::Cut ? "cut the " : "close the ";
  // fd is captured by reference to the member, so the step closes whatever connection is current
  // when it runs, not when it was added.
  return Add(verb + connection + " connection",
             [this, &fd, connection, how](std::string& failure) {
               if (fd < 0) {
                 failure = "no " + connection + " connection is open";
                 return false;
               }
               Close(fd, how);
               return true;
             });
}

FakeFtpServer& FakeFtpServer::CloseControl(Closing how) { return AddClose(controlFd_, "control", how); }

FakeFtpServer& FakeFtpServer::AcceptControl() {
  return Add("accept another control connection", [this](std::string& failure) { return AcceptNext(failure); });
}

FakeFtpServer& FakeFtpServer::ConnectData(const std::string& fromAddress) {
  return Add("connect to the PORT address from " + fromAddress,
             [this, fromAddress](std::string& failure) { return ConnectDataFrom(fromAddress, failure); });
}

FakeFtpServer& FakeFtpServer::SendData(const std::string& bytes) {
  return Add("send data " + Quoted(bytes),
             [this, bytes](std::string& failure) { return SendAll(dataFd_, bytes, "data", failure); });
}

FakeFtpServer& FakeFtpServer::SendDataUntilClosed(const std::string& bytes) {
  return Add("send data " + Quoted(bytes) + " until the client closes the data connection",
             [this, bytes](std::string& failure) {
               if (dataFd_ < 0) {
                 failure = "no data connection is open";
                 return false;
               }
               // Many copies per send; a partial send goes on where it stopped.
               std::string block;
               while (block.size() < 65536) block += bytes;
               // at wraps to the start of the block: with a 65536-byte block, at 65000 and n 536
               // it goes back to 0. The stream of copies therefore never breaks.
               for (std::size_t at = 0;;) {
                 const ssize_t n = ::send(dataFd_, block.data() + at, block.size() - at, MSG_NOSIGNAL);
                 if (n > 0) {
                   at = (at + static_cast<std::size_t>(n)) % block.size();
                 } else if (n < 0 && errno == EAGAIN) {
                   if (!WaitReady(dataFd_, POLLOUT)) return false;
                 } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                   return true;
                 } else if (n < 0 && errno != EINTR) {
                   failure = ErrnoText("sending on the data connection failed");
                   return false;
                 }
               }
             });
}

FakeFtpServer& FakeFtpServer::ReceiveDataUntilClosed() {
  return Add("receive data until the client closes the data connection",
             [this](std::string& failure) { return ReceiveData(failure); });
}

FakeFtpServer& FakeFtpServer::CloseData(Closing how) { return AddClose(dataFd_, "data", how); }

FakeFtpServer& FakeFtpServer::EndDataAndAwaitClose() {
  return Add("end the data and receive until the client closes the data connection", [this](std::string& failure) {
    // Sends TLS close_notify, then half-closes the socket so the client reads to the end, while
    // the server can still read until the client closes.
    if (dataTls_) TlsCall(dataFd_, [this] { return SSL_shutdown(dataTls_) >= 0 ? 1 : -1; });
    if (dataFd_ >= 0) shutdown(dataFd_, SHUT_WR);
    return ReceiveData(failure);
  });
}

std::uint16_t FakeFtpServer::PassivePort() {
  if (passiveFd_ < 0) {
    // The socket is opened anyway, but the script is already running on another thread, so a test
    // failure is recorded.
    if (started_) ADD_FAILURE() << "fake FTP server: the passive port is opened after Start()";
    passiveFd_ = ListenOnLoopback(passivePort_);
  }
  return passivePort_;
}

FakeFtpServer& FakeFtpServer::AcceptData() {
  return Add("accept a data connection on the passive port", [this](std::string& failure) {
    if (passiveFd_ < 0) {
      failure = "no passive port was opened";
      return false;
    }
    // A connection the client has closed already belongs to a transfer that
    // ended before it began (the server refused it, say): the next one is this one's.
    for (;;) {
      // AcceptFrom returns -1 both on a failure (failure set) and on stop (failure empty).
      const int fd = AcceptFrom(passiveFd_, failure);
      if (fd < 0) return false;
      char byte;
      // On the non-blocking socket, a client that is still connected but silent gives -1 (EAGAIN),
      // not 0, so only a closed connection is skipped.
      if (recv(fd, &byte, 1, MSG_PEEK) == 0) {
        ::close(fd);
        continue;
      }
      // A previous data connection is kept open in retiredFds_ rather than closed under the
      // client.
      Retire(dataFd_);
      dataFd_ = fd;
      return true;
    }
  });
}

// ---- TLS

void FakeFtpServer::SetIdentity(const ServerIdentity& identity) {
  if (tlsContext_) ADD_FAILURE() << "fake FTP server: the identity is set after a TLS step";
  // Only the address is stored, so the identity must outlive the server or at least its first TLS
  // step.
  identity_ = &identity;
}

SSL_CTX* FakeFtpServer::NewTlsContext(const ServerIdentity& identity) {
  // OpenSSL writes to its sockets without MSG_NOSIGNAL: a client that has gone
  // must give an error, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context ||
      SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(identity.CertificateFile()).constData()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(identity.KeyFile()).constData(), SSL_FILETYPE_PEM) != 1) {
    if (context) SSL_CTX_free(context);
    throw std::runtime_error("fake FTP server cannot use its certificate: " + TlsErrorText());
  }
  // Sessions need a session id context on the server side to be resumed. sizeof name - 1 leaves
  // out the terminating NUL, giving 8 bytes.
  static const unsigned char name[] = "fake-ftp";
  SSL_CTX_set_session_id_context(context, name, sizeof name - 1);
  return context;
}

SSL_CTX* FakeFtpServer::TlsContext() {
  // Built once, lazily, on the test thread (from StartTls or SecureData), so the server thread
  // never creates it.
  if (tlsContext_) return tlsContext_;
  if (!identity_) {
    defaultIdentity_ = std::make_unique<ServerIdentity>();
    identity_ = defaultIdentity_.get();
  }
  tlsContext_ = NewTlsContext(*identity_);
  return tlsContext_;
}

FakeFtpServer& FakeFtpServer::StartTls() {
  TlsContext();
  return Add("TLS handshake on the control connection", [this](std::string& failure) {
    return AcceptTls(controlFd_, tlsContext_, failure);
  });
}

FakeFtpServer& FakeFtpServer::SecureData(const ServerIdentity* as) {
  SSL_CTX* context = TlsContext();
  // A context for another identity is kept in otherContexts_ only so the destructor can free it.
  if (as) context = otherContexts_.emplace_back(NewTlsContext(*as));
  return Add("TLS handshake on the data connection", [this, context](std::string& failure) {
    if (!AcceptTls(dataFd_, context, failure)) return false;
    std::lock_guard lock(mutex_);
    // Recorded under the mutex because DataSessionsResumed reads it from the test thread.
    dataResumed_.push_back(SSL_session_reused(dataTls_) == 1);
    return true;
  });
}

FakeFtpServer& FakeFtpServer::SendPastTls(const std::string& bytes) {
  return Add("send past TLS " + Quoted(bytes), [this, bytes](std::string& failure) {
    // With controlTls_ null for the moment, SendAll finds no session and writes raw bytes on the
    // socket. The session is then put back for the following steps.
    SSL* tls = std::exchange(controlTls_, nullptr);
    const bool sent = SendAll(controlFd_, bytes, "control", failure);
    controlTls_ = tls;
    return sent;
  });
}

std::vector<bool> FakeFtpServer::DataSessionsResumed() const {
  std::lock_guard lock(mutex_);
  return dataResumed_;
}

// Chooses by address, not by value: only the member controlFd_ itself yields the control session.
// Any other reference, dataFd_ included, yields the data session.
SSL*& FakeFtpServer::TlsOf(const int& fd) { return &fd == &controlFd_ ? controlTls_ : dataTls_; }

bool FakeFtpServer::AcceptTls(int& fd, SSL_CTX* context, std::string& failure) {
  if (fd < 0) {
    failure = "no connection is open";
    return false;
  }
  SSL*& ssl = TlsOf(fd);
  // A session left from an earlier handshake on this connection is replaced.
  if (ssl) SSL_free(ssl);
  ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  const auto result = TlsCall(fd, [ssl] { return SSL_accept(ssl); });
  if (!result) return false;
  // SSL_accept returns 1 only on a completed handshake. Any other result reaching here is a
  // failure.
  if (*result == 1) return true;
  failure = "the handshake failed: " + TlsErrorText();
  return false;
}

std::optional<int> FakeFtpServer::TlsCall(int fd, const std::function<int()>& op) {
  // Unlike TlsOf, this picks the session by the fd's value.
  SSL* ssl = fd == controlFd_ ? controlTls_ : dataTls_;
  for (;;) {
    // Clearing the queue first means SSL_get_error and TlsErrorText see only this call's errors.
    ERR_clear_error();
    const int result = op();
    if (result > 0) return result;
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (!WaitReady(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) return std::nullopt;
      continue;
    }
    // Any error other than "wait" is returned as is (0 or below) for the caller to report.
    return result;
  }
}

long FakeFtpServer::ReadSome(int fd, char* buffer, std::size_t size) {
  SSL* ssl = fd == controlFd_ ? controlTls_ : fd == dataFd_ ? dataTls_ : nullptr;
  // A socket with no session is read plainly with recv.
  if (!ssl) return recv(fd, buffer, size, 0);
  ERR_clear_error();
  const int n = SSL_read(ssl, buffer, static_cast<int>(size));
  if (n > 0) return n;
  const int error = SSL_get_error(ssl, n);
  // The client's close_notify becomes end of stream, as recv's 0 would be.
  if (error == SSL_ERROR_ZERO_RETURN) return 0;
  // Maps TLS states onto errno so callers handle both paths alike: wanting to read or write
  // becomes EAGAIN, anything else ECONNRESET.
  errno = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? EAGAIN : ECONNRESET;
  ERR_clear_error();
  return -1;
}

// ---- Running it

void FakeFtpServer::Start() {
  // A second call does nothing, so the thread starts only once.
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void FakeFtpServer::Run() {
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    {
      std::lock_guard lock(mutex_);
      // Kept under the mutex so WaitDone can name the waiting step on timeout.
      current_ = i;
    }
    std::string failure;
    if (!steps_[i].run(failure)) {
      // An empty failure means the server is stopping. Run then returns without Finish, and
      // nothing is reported.
      if (!failure.empty())
        Finish("step " + std::to_string(i + 1) + " of " + std::to_string(steps_.size()) + " (" + steps_[i].what +
               "): " + failure);
      return;
    }
  }
  Finish({});
  // Keep recording whatever the client still sends.
  std::string line, ignored;
  // ReadLine records each line. The loop ends when the client closes, a line lacks CR, or the
  // server stops.
  while (controlFd_ >= 0 && ReadLine(line, ignored)) {
  }
}

void FakeFtpServer::Finish(std::string failure) {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    // On success current_ points past the last step, so progress shows every step done.
    if (failure.empty()) current_ = steps_.size();
    failure_ = std::move(failure);
  }
  Wake();
}

void FakeFtpServer::Wake() {
  // A message to the test's thread ends its WaitForEvents, so that a test
  // waiting in the event loop sees the change at once.
  platform::PostMessageA(wakeWindow_.Handle(), platform::WM_USER, 0, 0);
}

::testing::AssertionResult FakeFtpServer::WaitDone(int timeoutMs) {
  // Without Start no thread exists and finished_ could never become true.
  if (!started_) return ::testing::AssertionFailure() << "fake FTP server: the script was never started";
  auto finished = [this] {
    std::lock_guard lock(mutex_);
    return finished_;
  };
  // WaitUntil's result is not needed, because finished_ is checked again below under the lock.
  WaitUntil(finished, timeoutMs);
  std::lock_guard lock(mutex_);
  if (!finished_) {
    // Marks the failure as reported so the destructor does not add it again.
    reported_ = true;
    return ::testing::AssertionFailure() << "fake FTP server: the script did not finish within " << timeoutMs
                                         << " ms; step " << current_ + 1 << " of " << steps_.size() << " ("
                                         << steps_[current_].what << ") was still waiting" << Progress();
  }
  if (!failure_.empty()) {
    reported_ = true;
    return ::testing::AssertionFailure() << "fake FTP server: " << failure_ << Progress();
  }
  return ::testing::AssertionSuccess();
}

std::string FakeFtpServer::Progress() const {
  // Reads commands_ without locking, so the caller must hold mutex_, or the thread must already be
  // joined as in the destructor.
  std::string text = "\n  command lines received:";
  if (commands_.empty()) text += " none";
  for (const auto& line : commands_) text += "\n    " + Quoted(line);
  return text;
}

std::vector<std::string> FakeFtpServer::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::string FakeFtpServer::ReceivedData() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// ---- Socket work on the server thread

bool FakeFtpServer::WaitReady(int fd, short events) {
  pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd, events, 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // Returns false whenever stop is signalled, even if fd is ready too. POLLERR or POLLHUP on fd
    // count as ready, so the caller's next call reports the error.
    return n > 0 && !(fds[0].revents & POLLIN);
  }
}

bool FakeFtpServer::SendAll(int fd, const std::string& bytes, const char* connection, std::string& failure) {
  if (fd < 0) {
    failure = std::string("no ") + connection + " connection is open";
    return false;
  }
  if (SSL* ssl = fd == controlFd_ ? controlTls_ : fd == dataFd_ ? dataTls_ : nullptr) {
    // SSL_write with zero bytes returns 0, which would read as a failure, so an empty send
    // succeeds at once.
    if (bytes.empty()) return true;
    // Without partial-write mode, SSL_write either writes the whole buffer or fails, so one call
    // is enough.
    const auto result = TlsCall(fd, [&] { return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())); });
    if (!result) return false;
    if (*result > 0) return true;
    failure = std::string("sending on the ") + connection + " connection failed: " + TlsErrorText();
    return false;
  }
  // A plain send may write only part of the bytes, so it loops from where it stopped. MSG_NOSIGNAL
  // turns a closed peer into EPIPE instead of SIGPIPE.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(fd, POLLOUT)) return false;
    } else if (n < 0 && errno != EINTR) {
      failure = ErrnoText((std::string("sending on the ") + connection + " connection failed after " +
                           std::to_string(sent) + " bytes")
                              .c_str());
      return false;
    }
  }
  return true;
}

bool FakeFtpServer::ReadLine(std::string& line, std::string& failure) {
  if (controlFd_ < 0) {
    failure = "no control connection is open";
    return false;
  }
  std::size_t end;
  // Leftover bytes are kept between calls: "USER a\r\nPASS b\r\n" in one read gives "USER a" now
  // and "PASS b" next time, with no further read.
  while ((end = controlInput_.find('\n')) == std::string::npos) {
    char buffer[4096];
    const long n = ReadSome(controlFd_, buffer, sizeof buffer);
    if (n > 0) {
      controlInput_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(controlFd_, POLLIN)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failure = n == 0 ? "the client closed the control connection" : ErrnoText("the control connection failed");
      if (!controlInput_.empty()) failure += " after the incomplete line " + Quoted(controlInput_);
      return false;
    }
  }
  line = controlInput_.substr(0, end);
  controlInput_.erase(0, end + 1);
  const bool withCr = !line.empty() && line.back() == '\r';
  if (withCr) line.pop_back();
  // The line is recorded before the CR check, so a bad line still shows in Commands() and in the
  // progress text.
  Record(line);
  if (!withCr) {
    failure = "the line " + Quoted(line + "\n") + " does not end in CR LF";
    return false;
  }
  return true;
}

void FakeFtpServer::Record(const std::string& line) {
  // Each PORT line replaces the address that ConnectData will use. A PORT line that does not parse
  // clears it, so an older address is never used.
  if (ParsePort(line, portHost_, portPort_)) {
    lastPort_ = line;
  } else if (strncasecmp(line.c_str(), "PORT", 4) == 0) {
    lastPort_ = line;
    portHost_.clear();
  }
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(line);
  }
  // Wakes the test thread so a WaitUntil on Commands() sees the line at once.
  Wake();
}

bool FakeFtpServer::AcceptNext(std::string& failure) {
  const int fd = AcceptFrom(listenFd_, failure);
  if (fd < 0) return false;
  // The old control connection stays open among the retired ones, and its unread bytes are dropped
  // with controlInput_.
  Retire(controlFd_);
  controlFd_ = fd;
  controlInput_.clear();
  return true;
}

int FakeFtpServer::AcceptFrom(int listenFd, std::string& failure) {
  for (;;) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      SetNoDelay(fd);
      return fd;
    }
    // An aborted pending connection is treated like no connection yet: the call waits and accepts
    // again.
    if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) {
      if (!WaitReady(listenFd, POLLIN)) return -1;
    } else {
      failure = ErrnoText("accept failed");
      return -1;
    }
  }
}

bool FakeFtpServer::ConnectDataFrom(const std::string& fromAddress, std::string& failure) {
  if (portHost_.empty()) {
    failure = lastPort_.empty() ? "no PORT command was received before"
                                : "the last PORT command " + Quoted(lastPort_) + " does not give an address";
    return false;
  }
  // Port 0 in from lets the system choose the local port while fixing the source address the
  // client sees.
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  to.sin_port = htons(portPort_);
  if (inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr) != 1 ||
      inet_pton(AF_INET, portHost_.c_str(), &to.sin_addr) != 1) {
    failure = "bad address " + fromAddress + " or " + portHost_;
    return false;
  }
  const std::string target = portHost_ + ":" + std::to_string(portPort_);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    failure = ErrnoText(("cannot bind a socket to " + fromAddress).c_str());
    if (fd >= 0) ::close(fd);
    return false;
  }
  int error = 0;
  // On a non-blocking socket connect usually returns EINPROGRESS. Its outcome is read from
  // SO_ERROR once the socket becomes writable. An immediate success leaves error at 0.
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      if (!WaitReady(fd, POLLOUT)) {
        ::close(fd);
        return false;
      }
      socklen_t len = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    }
  }
  if (error != 0) {
    failure = "connecting to " + target + " failed: " + std::strerror(error);
    ::close(fd);
    return false;
  }
  SetNoDelay(fd);
  Retire(dataFd_);
  dataFd_ = fd;
  return true;
}

bool FakeFtpServer::ReceiveData(std::string& failure) {
  if (dataFd_ < 0) {
    failure = "no data connection is open";
    return false;
  }
  for (;;) {
    char buffer[16384];
    const long n = ReadSome(dataFd_, buffer, sizeof buffer);
    if (n > 0) {
      {
        std::lock_guard lock(mutex_);
        // Appended under the mutex and woken at once, so a test can wait on ReceivedData() while
        // the transfer goes on.
        received_.append(buffer, static_cast<std::size_t>(n));
      }
      Wake();
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(dataFd_, POLLIN)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // End of stream or a reset: either way the client has closed it.
      Close(dataFd_, Closing::Cut);
      return true;
    }
  }
}

void FakeFtpServer::Retire(int& fd) {
  // The TLS session is freed, but the socket stays open until the destructor closes it.
  if (SSL*& ssl = TlsOf(fd)) {
    SSL_free(ssl);
    ssl = nullptr;
  }
  if (fd >= 0) retiredFds_.push_back(fd);
  fd = -1;
}

void FakeFtpServer::Close(int& fd, Closing how) {
  if (SSL*& ssl = TlsOf(fd)) {
    // TLS's close goes out before the connection's; OpenSSL need not wait for the client's.
    if (how == Closing::Graceful) TlsCall(fd, [ssl] { return SSL_shutdown(ssl) >= 0 ? 1 : -1; });
    SSL_free(ssl);
    ssl = nullptr;
  }
  if (how == Closing::Reset) {
    // A zero linger timeout makes close send RST and drop any unsent data instead of a FIN.
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  ::close(fd);
  fd = -1;
}

}  // namespace peers
