// The engine's reading of the control connection: the server's bytes, in any
// pieces, are the welcome and, once that succeeded, the reply to PWD. The
// engine's display, request ends and messages are checked against a reading
// of the byte stream with the protocol's rules: lines end in LF (a CR before
// it is dropped); a line that begins with a digit needs a code from 100 to
// 599; "ddd-" continues a reply; a line longer than the reply buffer, or a
// reply of more than 10000 lines, ends the session.
//
// The bytes reach the engine in memory: its control socket is replaced by one
// whose connect succeeds at once and whose reads take from the pieces, as a
// socket's reads take what has arrived. No connection, thread or wait is
// needed per input.

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "fuzz/Pieces.h"
#include "ftp/Ftpcli.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  return 0;
}

namespace {

// A control connection in memory: connected as soon as asked, closed when
// closed, commands sent nowhere. What arrives is read as a socket delivers
// it: the data event comes again while unread bytes remain, and each read
// takes what the reader has room for.
class MemorySocket : public TWSocket {
 public:
  using TWSocket::TWSocket;

  void Arrive(std::string_view bytes) {
    unread_ += bytes;
    while (!unread_.empty() && State() == TSocketState::wsConnected) {
      const std::size_t before = unread_.size();
      NotifyDataAvailable(0);
      if (unread_.size() == before) break;
    }
  }
  bool AllRead() const { return unread_.empty(); }

  void Connect() override {
    SetState(TSocketState::wsConnected);
    NotifySessionConnected(0);
  }
  void Close() override {
    if (State() == TSocketState::wsClosed) return;
    SetState(TSocketState::wsClosed);
    NotifySessionClosed(0);
  }
  int Receive(void* Buffer, int BufferSize) override {
    const std::size_t n = std::min(unread_.size(), static_cast<std::size_t>(std::max(BufferSize, 0)));
    std::memcpy(Buffer, unread_.data(), n);
    unread_.erase(0, n);
    return static_cast<int>(n);
  }
  int RcvdCount() override { return static_cast<int>(unread_.size()); }
  int Send(const void*, int Len) override { return Len; }
  int SendString(const std::string& Str) override { return static_cast<int>(Str.size()); }

 private:
  std::string unread_;
};

constexpr std::uint16_t kClientFailure = TCustomFtpCli::kClientFailure;

struct RequestEnd {
  TFtpRequest kind;
  std::uint16_t code;
  std::string message;
  bool operator==(const RequestEnd&) const = default;
};

// What the engine must make of the stream, read the way the protocol says.
struct Reading {
  std::string shown;  // reply lines in the log, each ended by LF (which no line holds)
  std::vector<RequestEnd> ends;
  bool sessionEnded = false;
  std::string pwdLine;  // the accepted reply to PWD
};

enum class Mode { Welcome, Idle, Pwd };

// pwdFrom: where the bytes of the reply to PWD start (the first piece after
// the one that completed the welcome); npos when PWD was never sent.
Reading Read(const std::string& stream, std::size_t pwdFrom) {
  Reading r;
  Mode mode = Mode::Welcome;
  int lines = 0;  // of the reply being read
  const auto end = [&](TFtpRequest kind, std::uint16_t code, const std::string& message) {
    r.ends.push_back({kind, code, message});
  };
  const auto endSession = [&](const std::string& why) {
    if (mode == Mode::Welcome) end(TFtpRequest::OpenAsync, kClientFailure, why);
    if (mode == Mode::Pwd) end(TFtpRequest::PwdAsync, kClientFailure, why);
    r.sessionEnded = true;
  };
  for (std::size_t pos = 0; pos < stream.size();) {
    const std::size_t lf = stream.find('\n', pos);
    const std::size_t lineEnd = lf == std::string::npos ? stream.size() : lf;
    const bool tooLong = lineEnd - pos >= static_cast<std::size_t>(TCustomFtpCli::kReplyBufferSize);
    // A line is read when its end (or the reply buffer's last byte) arrives;
    // lines that arrive with the welcome's last piece meet no request.
    const std::size_t readAt = tooLong ? pos + TCustomFtpCli::kReplyBufferSize - 1 : lineEnd;
    if (mode == Mode::Idle && readAt >= pwdFrom) mode = Mode::Pwd;
    if (tooLong) {
      endSession("Reply line too long");
      return r;
    }
    if (lf == std::string::npos) return r;
    std::string line = stream.substr(pos, lf - pos);
    if (line.ends_with('\r')) line.pop_back();
    pos = lf + 1;
    if (++lines > TCustomFtpCli::kMaxReplyLines) {
      endSession("Reply too long (more than 10000 lines or 1 MiB)");
      return r;
    }
    r.shown.append(line).push_back('\n');
    const bool digits = !line.empty() && line[0] >= '0' && line[0] <= '9';
    const std::size_t codeLength = std::min(line.find_first_not_of("0123456789"), line.size());
    const int code = digits && codeLength == 3 ? std::stoi(line.substr(0, 3)) : 0;
    const bool malformed = digits && (code < 100 || code > 599);
    const bool final = digits && !malformed && !(line.size() > 3 && line[3] == '-');
    if (final) lines = 0;
    if (mode == Mode::Idle) continue;
    if (malformed) {
      endSession("Invalid reply: " + line);
      return r;
    }
    if (!final) continue;
    if (mode == Mode::Welcome) {
      end(TFtpRequest::OpenAsync, code == 220 ? 0 : static_cast<std::uint16_t>(code), code == 220 ? "" : line);
      if (code != 220) {
        r.sessionEnded = true;
        return r;
      }
    } else {
      const bool accepted = code == 250 || code == 257;
      end(TFtpRequest::PwdAsync, accepted ? 0 : static_cast<std::uint16_t>(code), accepted ? "" : line);
      if (accepted) r.pwdLine = line;
    }
    if (mode == Mode::Pwd) pwdFrom = std::string::npos;  // answered
    mode = Mode::Idle;
  }
  return r;
}

class Client : public TFtpClient {
 public:
  Client() : TFtpClient(nullptr) {
    SetHostName("127.0.0.1");
    SetPort("21");
    // The memory connection takes the place of the real one, with its handlers.
    auto* memory = new MemorySocket(this);
    memory->OnDnsLookupDone = ControlSocket->OnDnsLookupDone;
    memory->OnSessionConnected = ControlSocket->OnSessionConnected;
    memory->OnDataAvailable = ControlSocket->OnDataAvailable;
    memory->OnSessionClosed = ControlSocket->OnSessionClosed;
    delete ControlSocket;
    ControlSocket = Server = memory;
    OnDisplay = [this](QObject*, std::string& msg) {
      if (msg.starts_with("< ")) shown.append(msg, 2).push_back('\n');
    };
    OnRequestDone = [this](QObject*, TFtpRequest kind, std::uint16_t code) {
      ends.push_back({kind, code, code == 0 ? "" : ErrorMessage()});
    };
  }
  bool ControlOpen() const { return ControlSocket->State() == TSocketState::wsConnected; }
  // The piece is read, and the end of every request it brought is reported.
  void Arrive(const std::string& piece) {
    Server->Arrive(piece);
    QCoreApplication::sendPostedEvents();
  }
  // Everything that arrived has been read, and the end of every request reported.
  bool Settled() const { return (!ControlOpen() || Server->AllRead()) && !(RequestPending() && !RequestRunning()); }

  MemorySocket* Server = nullptr;
  std::string shown;  // as Reading's
  std::vector<RequestEnd> ends;
};

// A quoted name as the reply may hold it: each " doubled.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The last piece may come many times over: long replies need many lines.
  // The count is a power of two, each as likely as the others: most long
  // replies are tens or hundreds of lines, which cost little, and some pass
  // the limit of 10000 lines.
  const std::size_t repeat =
      in.ConsumeBool() ? std::min<std::size_t>(std::size_t{2} << in.ConsumeIntegralInRange(0, 13), 12000) : 1;
  std::vector<std::string> pieces = fuzzinput::Pieces(in);
  if (!pieces.empty()) {
    const std::string last = pieces.back();
    for (std::size_t i = 1; i < repeat && pieces.back().size() + last.size() <= 65536; ++i) pieces.back() += last;
  }

  Client client;
  client.OpenAsync();
  FUZZ_CHECK(client.ControlOpen(), "the engine did not connect");
  std::string stream;
  std::size_t pwdFrom = std::string::npos;
  for (const std::string& piece : pieces) {
    if (!client.ControlOpen()) break;
    if (pwdFrom == std::string::npos && client.ends.size() == 1 && client.ends[0].code == 0) {
      client.PwdAsync();
      pwdFrom = stream.size();
    }
    client.Arrive(piece);
    stream += piece;
    FUZZ_CHECK(client.Settled(), "the engine stopped reading the server's bytes");
  }

  const Reading expected = Read(stream, pwdFrom);
  FUZZ_CHECK(client.shown == expected.shown, "reply lines shown otherwise than the stream holds them");
  FUZZ_CHECK(client.ends == expected.ends, "requests ended otherwise than the replies say");
  FUZZ_CHECK(client.ControlOpen() != expected.sessionEnded, "the session outlived a broken reply, or ended without one");
  if (!expected.pwdLine.empty()) {
    const std::string& dir = client.DirResult();
    FUZZ_CHECK(dir.size() < expected.pwdLine.size() &&
                   (dir.empty() || expected.pwdLine.find(Quoted(dir)) != std::string::npos),
               "a folder that is not the quoted name of the reply");
  }
  return 0;
}
