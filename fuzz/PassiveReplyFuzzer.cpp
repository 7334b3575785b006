// The readings of the replies to PASV (227) and EPSV (229). On any reply: an
// address of four numbers up to 255 and a port that is not 0, each number
// standing in the reply. The bytes also build replies around a given address
// and port, in the forms servers write them, which must be read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "ftp/ReplyParsing.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text without digits (or without the characters given), so that it cannot
// take the place of what the reply is built around.
std::string Filler(FuzzedDataProvider& in, const std::string& without = "") {
  std::string text = in.ConsumeRandomLengthString(20);
  std::erase_if(text, [&](char c) { return IsDigit(c) || without.find(c) != std::string::npos; });
  return text;
}

// A number as servers write it: maybe with leading zeros, up to the digits allowed.
std::string Written(int value, std::size_t digits, FuzzedDataProvider& in) {
  std::string text = std::to_string(value);
  if (in.ConsumeBool() && text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

void CheckAnyReply(const std::string& reply) {
  if (const auto address = ParsePassiveReply(reply)) {
    int parts = 0;
    for (std::size_t start = 0; start <= address->Host.size(); ++parts) {
      const std::size_t dot = std::min(address->Host.find('.', start), address->Host.size());
      const std::string part = address->Host.substr(start, dot - start);
      FUZZ_CHECK(!part.empty() && part.size() <= 3 && std::stoi(part) <= 255 &&
                     reply.find(part, 3) != std::string::npos,
                 "a PASV address part that is no number of the reply");
      start = dot + 1;
    }
    FUZZ_CHECK(parts == 4 && address->Port != 0, "a PASV address that is no address");
  }
  if (const auto port = ParseExtendedPassiveReply(reply))
    FUZZ_CHECK(*port != 0 && reply.find(std::to_string(*port), 3) != std::string::npos,
               "an EPSV port that is not in the reply");
}

void CheckBuiltPasv(FuzzedDataProvider& in) {
  int n[6];
  for (int& value : n) value = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 255) : in.ConsumeIntegralInRange(0, 999);
  const std::string comma = in.ConsumeBool() ? "," : in.ConsumeBool() ? ", " : " , ";
  std::string run;
  for (int i = 0; i < 6; ++i) run += (i ? comma : "") + Written(n[i], 3, in);
  const bool brackets = in.ConsumeBool();
  const std::string reply = "227 " + Filler(in) + (brackets ? "(" : "") + run + (brackets ? ")" : "") + Filler(in);
  const auto address = ParsePassiveReply(reply);
  bool fits = true;
  for (const int value : n) fits = fits && value <= 255;
  const int port = n[4] * 256 + n[5];
  if (!fits || port == 0) {
    FUZZ_CHECK(!address, "a PASV reply with numbers beyond 255, or port 0, taken");
    return;
  }
  FUZZ_CHECK(address, "a well-formed PASV reply refused");
  const std::string host = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
                           std::to_string(n[3]);
  FUZZ_CHECK(address->Host == host && address->Port == port, "a PASV reply read otherwise");
}

void CheckBuiltEpsv(FuzzedDataProvider& in) {
  char d = static_cast<char>(in.ConsumeIntegralInRange('!', '~'));
  if (IsDigit(d)) d = '|';
  const int port = in.ConsumeIntegralInRange(0, 99999);
  const std::string reply = "229 " + Filler(in, "(") + "(" + std::string(3, d) + Written(port, 5, in) + d + ")" +
                            Filler(in);
  const auto read = ParseExtendedPassiveReply(reply);
  if (port < 1 || port > 65535) {
    FUZZ_CHECK(!read, "an EPSV port outside 1 to 65535 taken");
    return;
  }
  FUZZ_CHECK(read && *read == port, "a well-formed EPSV reply read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckAnyReply(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  CheckBuiltPasv(in);
  CheckBuiltEpsv(in);
  return 0;
}
