// The command line's ftp URL. On any text: nothing unless it starts with
// "ftp://" or "ftps://" (implicit TLS); each of the six parts is its default
// ("anonymous" with a generated password, port "21" or for ftps "990", no
// path) or the percent-decoding of the part of the URL where it stands, and
// the decoded path is the folders followed by the file; where the password
// stands in the text is where the URL's password comes from, and a message's
// copy of the text holds "****" there. The bytes also build a URL from
// percent-encoded parts, which must be read back as built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "session/FtpUrl.h"

using session::FtpUrl;
using session::ParseFtpUrl;
using session::PercentDecode;

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Whether some part of text percent-decodes to value. A "%" and two hex
// digits are one escape when the part holds all three; a part that ends
// inside them keeps them as they are.
bool DecodedFromPart(std::string_view text, std::string_view value) {
  for (std::size_t start = 0; start <= text.size(); ++start) {
    std::size_t p = start, j = 0;
    while (true) {
      if (j == value.size()) return true;
      if (p >= text.size()) break;
      if (text[p] == '%' && p + 2 < text.size() && IsHex(text[p + 1]) && IsHex(text[p + 2])) {
        if (value.size() - j <= 2 && text.substr(p, value.size() - j) == value.substr(j)) return true;
        if (static_cast<char>(HexValue(text[p + 1]) * 16 + HexValue(text[p + 2])) != value[j]) break;
        p += 3;
      } else {
        if (text[p] != value[j]) break;
        ++p;
      }
      ++j;
    }
  }
  return false;
}

// Two letters "a" to "t", "@", three more, ".com".
bool IsGeneratedPassword(std::string_view password) {
  if (password.size() != 10 || password[2] != '@' || !password.ends_with(".com")) return false;
  for (const std::size_t i : {0, 1, 3, 4, 5})
    if (password[i] < 'a' || password[i] > 't') return false;
  return true;
}

// The length of the URL's scheme with its "://": 6 for ftp, 7 for ftps, 0 for any other.
std::size_t SchemeLength(std::string_view text) {
  std::string scheme(text.substr(0, 7));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return scheme == "ftps://" ? 7 : scheme.starts_with("ftp://") ? 6 : 0;
}

void CheckAnyText(std::string_view text) {
  const auto url = ParseFtpUrl(text);
  const std::size_t scheme = SchemeLength(text);
  FUZZ_CHECK(url.has_value() == (scheme > 0), "a URL taken or refused regardless of its scheme");
  const auto password = session::UrlPasswordSpan(text);
  if (password) {
    FUZZ_CHECK(password->Length > 0 && password->Start + password->Length <= text.size(), "a password beyond the text");
    std::string masked(text);
    masked.replace(password->Start, password->Length, "****");
    FUZZ_CHECK(session::MaskUrlPassword(text) == masked, "a message's copy that shows the password");
  } else {
    FUZZ_CHECK(session::MaskUrlPassword(text) == text, "a text without a password changed for a message");
  }
  if (!url) return;
  FUZZ_CHECK(url->Implicit == (scheme == 7), "implicit TLS other than ftps:// asks");
  if (password)
    FUZZ_CHECK(PercentDecode(text.substr(password->Start, password->Length)) == url->Password,
               "a password read from elsewhere than where it is found");
  else
    FUZZ_CHECK(url->Password.empty() || IsGeneratedPassword(url->Password), "a password found nowhere in the URL");
  const std::string_view rest = text.substr(scheme);
  const std::size_t pathStart = rest.find('/');
  const std::string_view authority = rest.substr(0, pathStart);
  const std::size_t at = authority.rfind('@');

  if (at == std::string_view::npos || at == 0) {
    FUZZ_CHECK(url->User == "anonymous" && IsGeneratedPassword(url->Password), "no login, yet no anonymous one");
  } else {
    const std::string_view login = authority.substr(0, at);
    FUZZ_CHECK(DecodedFromPart(login, url->User) && DecodedFromPart(login, url->Password),
               "a user or password that is no decoding of the login");
  }
  const std::string_view server = at == std::string_view::npos ? authority : authority.substr(at + 1);
  FUZZ_CHECK(server.starts_with(url->Host) && url->Host.find(':') == std::string::npos,
             "a host that is not the start of the server part");
  FUZZ_CHECK(url->Port == (url->Implicit ? "990" : "21") || (!url->Port.empty() && server.ends_with(":" + url->Port)),
             "a port that is neither the default nor the end of the server part");

  if (pathStart == std::string_view::npos) {
    FUZZ_CHECK(url->Dir.empty() && url->File.empty(), "folders or a file without a path");
  } else {
    FUZZ_CHECK(url->Dir.empty() || url->Dir.starts_with('/'), "folders that do not start with /");
    FUZZ_CHECK(url->File.empty() || url->File.find('.') != std::string::npos, "a file without a .");
    FUZZ_CHECK(PercentDecode(rest.substr(pathStart)) == url->Dir + (url->File.empty() ? "" : "/" + url->File),
               "folders and file that are not the decoded path");
  }
}

std::string Encoded(const std::string& text, bool upper) {
  static const char* digits[] = {"0123456789abcdef", "0123456789ABCDEF"};
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += digits[upper][byte >> 4];
      out += digits[upper][byte & 15];
    }
  }
  return out;
}

void CheckBuiltUrl(FuzzedDataProvider& in) {
  const bool upper = in.ConsumeBool();
  FtpUrl built;
  built.Implicit = in.ConsumeBool();
  if (built.Implicit) built.Port = "990";
  std::string text = std::string(in.ConsumeBool() ? "FTP" : "ftp") + (built.Implicit ? "s://" : "://");
  const bool login = in.ConsumeBool();
  if (login) {
    built.User = in.ConsumeRandomLengthString(20);
    built.Password = in.ConsumeRandomLengthString(20);
    text += Encoded(built.User, upper) + ":" + Encoded(built.Password, upper) + "@";
  }
  built.Host = in.ConsumeRandomLengthString(20);
  std::erase_if(built.Host, [](char c) { return c == '/' || c == ':' || c == '@'; });
  text += built.Host;
  if (in.ConsumeBool()) {
    built.Port = std::to_string(in.ConsumeIntegralInRange(1, 65535));
    text += ":" + built.Port;
  }
  if (in.ConsumeBool()) {
    for (int folders = in.ConsumeIntegralInRange(0, 3); folders > 0; --folders) {
      const std::string folder = in.ConsumeRandomLengthString(12);
      built.Dir += "/" + folder;
      text += "/" + Encoded(folder, upper);
    }
    std::string last = in.ConsumeRandomLengthString(12);
    if (in.ConsumeBool()) {
      built.File = last + ".txt";
      text += "/" + Encoded(built.File, upper);
    } else {
      std::erase(last, '.');  // a last segment with a "." is a file
      built.Dir += "/" + last;
      text += "/" + Encoded(last, upper);
    }
  }
  const auto url = ParseFtpUrl(text);
  FUZZ_CHECK(url, "a built URL refused");
  if (!login) built.User = url->User, built.Password = url->Password;  // generated
  FUZZ_CHECK(url->User == built.User && url->Password == built.Password && url->Host == built.Host &&
                 url->Port == built.Port && url->Dir == built.Dir && url->File == built.File &&
                 url->Implicit == built.Implicit,
             "a built URL read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckAnyText(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  CheckBuiltUrl(in);
  return 0;
}
