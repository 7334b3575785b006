#pragma once
// A scripted FTP server for tests. It listens on 127.0.0.1 (a port of the
// system's choosing) and runs its script on a thread of its own, so it goes on
// answering while the code under test waits inside its event loop, and a client
// that blocks its thread only blocks itself.
//
// The script is a list of steps run in order once Start() is called: command
// lines to expect, bytes to send, pauses, and the data connection of active
// mode (the server connects to the address of the last PORT command) and of
// passive mode (the client connects to PassivePort()). The first step, added
// by the constructor, accepts the control connection.
//
//   FakeFtpServer server;
//   server.Reply("220 Ready").Expect("USER anna").Reply("331 Password")
//         .ExpectPrefix("PORT 127,0,0,1,").Reply("200 Ok")
//         .Expect("RETR a.txt").Reply("150 Opening").ConnectData()
//         .SendData("hello").CloseData().Reply("226 Done");
//   server.Start();
//   ... drive the client ...
//   ASSERT_TRUE(server.WaitDone());
//
// Either connection can be encrypted (TLS, with the server's identity, by
// default one the test authority issued): StartTls after the reply to AUTH
// TLS, or at once for implicit TLS; SecureData after the data connection is
// made. What follows on that connection then goes through TLS.
//
// A step that does not match ends the script; WaitDone() then fails with what
// was expected and what came. Sending on a connection that the client has
// closed, or connecting to a port nobody listens on, fails the same way. A failure that no WaitDone() reported fails the
// running test when the server is destroyed. After the last step the server
// keeps both connections open and records further command lines.
//
// Whenever the server records something it wakes the event loop of the main
// thread, so a test may also wait with WaitUntil() on Commands() or
// ReceivedData().

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"

struct ssl_st;
struct ssl_ctx_st;

namespace peers {

// How the server ends a connection: a normal close (FIN, after TLS's close on
// an encrypted connection), a reset (RST), or a cut (FIN without TLS's close).
enum class Closing { Graceful, Reset, Cut };

class ServerIdentity;

class FakeFtpServer {
 public:
  using Matcher = std::function<bool(const std::string& line)>;

  FakeFtpServer();
  ~FakeFtpServer();
  FakeFtpServer(const FakeFtpServer&) = delete;
  FakeFtpServer& operator=(const FakeFtpServer&) = delete;

  std::uint16_t Port() const { return port_; }

  // Control connection. A command line must end in CR LF; it is matched without them.
  FakeFtpServer& Expect(const std::string& line);
  FakeFtpServer& ExpectPrefix(const std::string& prefix);
  // description completes "expect a line that ...", for the failure message.
  // The matcher runs on the server's thread.
  FakeFtpServer& ExpectThat(const std::string& description, Matcher matches);
  // Sends line + CR LF at once, whether or not a command came before it.
  FakeFtpServer& Reply(const std::string& line);
  // Sends the bytes as they are: a piece of a reply, several lines in one write.
  FakeFtpServer& Send(const std::string& bytes);
  FakeFtpServer& Pause(int ms);
  // Waits until the client has sent something on the control connection, and leaves it unread.
  FakeFtpServer& AwaitClientBytes();
  FakeFtpServer& CloseControl(Closing how = Closing::Graceful);
  // Accepts the next control connection (a client that connects again).
  FakeFtpServer& AcceptControl();

  // Data connection. ConnectData connects to the address and port of the last
  // PORT command received, from the given local address (127.0.0.2 makes a
  // foreign connection); a data connection still open stays open.
  FakeFtpServer& ConnectData(const std::string& fromAddress = "127.0.0.1");
  FakeFtpServer& SendData(const std::string& bytes);
  // Sends the bytes over and over, without end, until the client closes (or
  // resets) the data connection.
  FakeFtpServer& SendDataUntilClosed(const std::string& bytes);
  // Reads until the client closes (or resets) the data connection; the bytes
  // are added to ReceivedData().
  FakeFtpServer& ReceiveDataUntilClosed();
  FakeFtpServer& CloseData(Closing how = Closing::Graceful);
  // Ends the data the server sends (the client reads to its end) and waits
  // until the client has closed the data connection, so that what the server
  // does next comes after the client has taken every byte.
  FakeFtpServer& EndDataAndAwaitClose();

  // Passive mode: a port on 127.0.0.1 where the client's data connections
  // wait, opened by the first call, for the replies to EPSV and PASV to name.
  // AcceptData takes the next connection made to it that the client has not
  // closed already; a data connection still open stays open.
  std::uint16_t PassivePort();
  FakeFtpServer& AcceptData();

  // TLS. The identity, when one is given, must be set before the first TLS step.
  void SetIdentity(const ServerIdentity& identity);
  FakeFtpServer& StartTls();
  // As: another identity for this data connection (a server that is not the one of the control connection).
  FakeFtpServer& SecureData(const ServerIdentity* as = nullptr);
  // Sends bytes in the clear on the encrypted control connection, as a meddler would.
  FakeFtpServer& SendPastTls(const std::string& bytes);
  // For each data connection secured so far: whether it resumed a TLS session.
  std::vector<bool> DataSessionsResumed() const;

  // Runs the script; no steps can be added afterwards.
  void Start();
  // Waits inside the event loop until the script has run to its end.
  ::testing::AssertionResult WaitDone(int timeoutMs = 5000);

  // Every command line received so far, without CR LF.
  std::vector<std::string> Commands() const;
  // Everything read by ReceiveDataUntilClosed so far, over all data connections.
  std::string ReceivedData() const;

 private:
  // A step runs on the server thread; it returns false when it failed (with
  // failure set) or the server is stopping (failure left empty).
  struct Step {
    std::string what;
    std::function<bool(std::string& failure)> run;
  };

  FakeFtpServer& Add(std::string what, std::function<bool(std::string& failure)> run);
  FakeFtpServer& AddExpect(std::string what, Matcher matches);
  FakeFtpServer& AddClose(int& fd, const std::string& connection, Closing how);
  void Run();
  void Finish(std::string failure);
  void Wake();
  std::string Progress() const;  // under mutex_

  // Waits until fd is ready for events; false when the server is stopping.
  bool WaitReady(int fd, short events);
  bool SendAll(int fd, const std::string& bytes, const char* connection, std::string& failure);
  bool ReadLine(std::string& line, std::string& failure);
  bool AcceptNext(std::string& failure);
  // Waits for the next connection to a listening socket; -1 when the server is stopping.
  int AcceptFrom(int listenFd, std::string& failure);
  bool ConnectDataFrom(const std::string& fromAddress, std::string& failure);
  bool ReceiveData(std::string& failure);
  void Record(const std::string& line);
  void Retire(int& fd);
  void Close(int& fd, Closing how);
  // The TLS session of the control or the data connection; null when it is plain.
  ssl_st*& TlsOf(const int& fd);
  // The server's side of a handshake on the connection.
  bool AcceptTls(int& fd, ssl_ctx_st* context, std::string& failure);
  // Calls op (an OpenSSL call on the connection's session) until it no longer
  // asks to wait: its result, or nothing when the server is stopping.
  std::optional<int> TlsCall(int fd, const std::function<int()>& op);
  // One read or send of the connection, plain or through TLS: the count, 0 at
  // the end of the stream, -1 with errno set (EAGAIN: nothing now).
  long ReadSome(int fd, char* buffer, std::size_t size);
  ssl_ctx_st* TlsContext();
  static ssl_ctx_st* NewTlsContext(const ServerIdentity& identity);

  std::uint16_t port_ = 0;
  int listenFd_ = -1;
  int passiveFd_ = -1;
  std::uint16_t passivePort_ = 0;
  int stopFd_ = -1;  // eventfd, readable once the server is stopping
  std::vector<Step> steps_;
  std::thread thread_;
  bool started_ = false;
  // Made by the first TLS step, on the test's thread; the server thread only uses it.
  ssl_ctx_st* tlsContext_ = nullptr;
  std::unique_ptr<ServerIdentity> defaultIdentity_;
  const ServerIdentity* identity_ = nullptr;
  std::vector<ssl_ctx_st*> otherContexts_;
  // On the test's thread: the server thread posts to it when something changed.
  platform::MessageWindow wakeWindow_{[](platform::UINT, platform::WPARAM, platform::LPARAM) {}};

  // Server thread only.
  int controlFd_ = -1;
  int dataFd_ = -1;
  std::vector<int> retiredFds_;  // connections left open when a new one replaced them
  std::string controlInput_;     // bytes read from the control connection, not yet a line
  std::string portHost_;         // from the last PORT command; empty when none was valid
  std::uint16_t portPort_ = 0;
  std::string lastPort_;         // that command, for messages
  ssl_st* controlTls_ = nullptr;
  ssl_st* dataTls_ = nullptr;

  mutable std::mutex mutex_;
  std::size_t current_ = 0;  // index of the running step
  bool finished_ = false;
  std::string failure_;
  bool reported_ = false;  // WaitDone() has returned a failure
  std::vector<std::string> commands_;
  std::string received_;
  std::vector<bool> dataResumed_;
};

}  // namespace peers
