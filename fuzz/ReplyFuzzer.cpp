// The engine's reading of the control connection: a loopback server sends any
// bytes, in any pieces, as the welcome and, once that succeeded, as the reply
// to PWD. The engine's display, request ends and messages are checked against
// a reading of the byte stream with the protocol's rules: lines end in LF (a CR
// before it is dropped); a line that begins with a digit needs a code from 100
// to 599; "ddd-" continues a reply; a line longer than the reply buffer, or a
// reply of more than 10000 lines, ends the session.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "fuzz/LoopbackPeer.h"
#include "ftp/Ftpcli.h"

using fuzzpeer::WaitFor;

namespace {

constexpr std::uint16_t kClientFailure = TCustomFtpCli::kClientFailure;

struct RequestEnd {
  TFtpRequest kind;
  std::uint16_t code;
  std::string message;
  bool operator==(const RequestEnd&) const = default;
};

// What the engine must make of the stream, read the way the protocol says.
struct Reading {
  std::vector<std::string> shown;  // reply lines in the log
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
    r.shown.push_back(line);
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
    SetPort(fuzzpeer::Port());
    OnDisplay = [this](QObject*, std::string& msg) {
      if (msg.starts_with("< ")) shown.push_back(msg.substr(2));
    };
    OnRequestDone = [this](QObject*, TFtpRequest kind, std::uint16_t code) {
      ends.push_back({kind, code, code == 0 ? "" : ErrorMessage()});
    };
  }
  bool ControlOpen() const { return ControlSocket->State() == TSocketState::wsConnected; }
  // Everything sent has been read, and the end of every request reported.
  bool Settled(const fuzzpeer::Connection& server) {
    return (!ControlOpen() || (server.AllSent() && ControlSocket->RcvdCount() == 0)) &&
           !(RequestPending() && !RequestRunning());
  }

  std::vector<std::string> shown;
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
  const std::size_t repeat = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(2, 12000) : 1;
  std::vector<std::string> pieces = fuzzpeer::Pieces(in);
  if (!pieces.empty()) {
    const std::string last = pieces.back();
    for (std::size_t i = 1; i < repeat && pieces.back().size() + last.size() <= 65536; ++i) pieces.back() += last;
  }

  Client client;
  client.OpenAsync();
  fuzzpeer::Connection server;
  FUZZ_CHECK(WaitFor([&] { return client.ControlOpen(); }), "the engine did not connect");
  std::string stream;
  std::size_t pwdFrom = std::string::npos;
  for (const std::string& piece : pieces) {
    if (!client.ControlOpen()) break;
    if (pwdFrom == std::string::npos && client.ends.size() == 1 && client.ends[0].code == 0) {
      client.PwdAsync();
      pwdFrom = stream.size();
    }
    FUZZ_CHECK(server.Send(piece), "the server could not send");
    stream += piece;
    FUZZ_CHECK(WaitFor([&] { return client.Settled(server); }), "the engine stopped reading the server's bytes");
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
