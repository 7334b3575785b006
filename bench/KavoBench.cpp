// A headless FTP client for the benchmark: one session that logs in
// anonymously, switches to binary, moves the files named on its command line
// with the engine's blocking operations, and quits.
//
//   kavo_bench [--passive] [--tls] HOST PORT get REMOTE LOCAL [REMOTE LOCAL ...]
//   kavo_bench [--passive] [--tls] HOST PORT put LOCAL REMOTE [LOCAL REMOTE ...]
//
// --passive makes every data connection in passive mode; --tls requires
// explicit TLS, trusting the authorities OpenSSL trusts (SSL_CERT_FILE).
//
// Exits with 0 when every step succeeded, else with 1 and the reason on
// standard error.

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "ftp/Ftpcli.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kavo_bench [--passive] [--tls] HOST PORT get REMOTE LOCAL [REMOTE LOCAL ...]\n"
               "       kavo_bench [--passive] [--tls] HOST PORT put LOCAL REMOTE [LOCAL REMOTE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The options, then host, port, direction and files: args[0] is the host.
  std::vector<std::string> args(argv + 1, argv + argc);
  bool passive = false, tls = false;
  while (!args.empty() && args.front().starts_with("--")) {
    if (args.front() == "--passive")
      passive = true;
    else if (args.front() == "--tls")
      tls = true;
    else
      return Usage();
    args.erase(args.begin());
  }
  if (args.size() < 5 || (args.size() - 3) % 2 != 0) return Usage();
  const bool get = args[2] == "get";
  if (!get && args[2] != "put") return Usage();

  TFtpClient client(nullptr);
  client.SetHostName(args[0]);
  client.SetPort(args[1]);
  client.SetUserName("anonymous");
  client.SetPassWord("");
  client.SetTimeout(30);
  client.SetPassive(passive);
  client.SetEncryption(tls ? TFtpEncryption::ftpTlsExplicit : TFtpEncryption::ftpPlain);
  // A blocking call can return true while its request failed (a refused
  // connect, say): the code of OnRequestDone tells.
  std::uint16_t requestError = 0;
  client.OnRequestDone = [&](QObject*, TFtpRequest, std::uint16_t Error) { requestError = Error; };
  const auto step = [&](bool (TFtpClient::*operation)(), const std::string& what) {
    requestError = 0;
    if ((client.*operation)() && requestError == 0) return true;
    std::fprintf(stderr, "kavo_bench: %s failed (%u): %s\n", what.c_str(), requestError,
                 client.ErrorMessage().c_str());
    return false;
  };

  if (!step(&TFtpClient::Connect, "log-in") || !step(&TFtpClient::TypeSet, "TYPE I")) return 1;
  for (std::size_t i = 3; i < args.size(); i += 2) {
    client.SetHostFileName(args[get ? i : i + 1]);
    client.SetLocalFileName(args[get ? i + 1 : i]);
    if (!step(get ? &TFtpClient::Get : &TFtpClient::Put, args[2] + " " + args[i])) return 1;
  }
  return step(&TFtpClient::Quit, "QUIT") ? 0 : 1;
}
