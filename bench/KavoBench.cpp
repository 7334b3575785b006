// A headless FTP client for the benchmark: one session that logs in
// anonymously, switches to binary, moves the files named on its command line
// with the engine's blocking operations, and quits.
//
//   kavo_bench HOST PORT get REMOTE LOCAL [REMOTE LOCAL ...]
//   kavo_bench HOST PORT put LOCAL REMOTE [LOCAL REMOTE ...]
//
// Exits with 0 when every step succeeded, else with 1 and the reason on
// standard error.

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "ftp/Ftpcli.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kavo_bench HOST PORT get REMOTE LOCAL [REMOTE LOCAL ...]\n"
               "       kavo_bench HOST PORT put LOCAL REMOTE [LOCAL REMOTE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 6 || (argc - 4) % 2 != 0) return Usage();
  const bool get = std::strcmp(argv[3], "get") == 0;
  if (!get && std::strcmp(argv[3], "put") != 0) return Usage();

  TFtpClient client(nullptr);
  client.SetHostName(argv[1]);
  client.SetPort(argv[2]);
  client.SetUserName("anonymous");
  client.SetPassWord("");
  client.SetTimeout(30);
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
  for (int i = 4; i < argc; i += 2) {
    client.SetHostFileName(argv[get ? i : i + 1]);
    client.SetLocalFileName(argv[get ? i + 1 : i]);
    if (!step(get ? &TFtpClient::Get : &TFtpClient::Put, std::string(argv[3]) + " " + argv[i])) return 1;
  }
  return step(&TFtpClient::Quit, "QUIT") ? 0 : 1;
}
