#pragma once
// A TFtpClient wired for tests: it records its log, the requests that ended,
// and the order of its session and request events.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ftp/Ftpcli.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/TestCertificates.h"

struct RequestEnd {
  TFtpRequest kind;
  std::uint16_t error;
};

class FtpTestClient {
 public:
  FtpTestClient() : client(std::make_unique<TFtpClient>(nullptr)) {
    // Encrypted sessions trust the test authority, whichever test of the process makes the first.
    peers::TestAuthorityFile();
    client->SetHostName("127.0.0.1");
    client->OnDisplay = [this](QObject*, std::string& msg) { log.push_back(msg); };
    client->OnRequestDone = [this](QObject*, TFtpRequest rq, std::uint16_t error) {
      ends.push_back({rq, error});
      events.push_back(std::string("done ") + FtpRequestName(rq) + " " + std::to_string(error));
    };
    client->OnSessionClosed = [this](QObject*, std::uint16_t error) {
      events.push_back("closed " + std::to_string(error));
    };
    client->OnSessionConnected = [this](QObject*, std::uint16_t error) {
      events.push_back("connected " + std::to_string(error));
    };
  }

  ~FtpTestClient() {
    // The dialogue, for a test that failed.
    if (::testing::Test::HasFailure())
      for (const auto& line : log) std::fprintf(stderr, "  %s\n", line.c_str());
  }

  TFtpClient* operator->() { return client.get(); }

  void UseServer(std::uint16_t port, std::string user = "anna", std::string password = "secret") {
    client->SetPort(std::to_string(port));
    client->SetUserName(std::move(user));
    client->SetPassWord(std::move(password));
  }

  // Waits inside the event loop until n requests have ended.
  ::testing::AssertionResult WaitEnds(std::size_t n, int timeoutMs = 5000) {
    if (peers::WaitUntil([&] { return ends.size() >= n; }, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "only " << ends.size() << " of " << n << " requests ended";
  }

  bool Logged(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }

  std::unique_ptr<TFtpClient> client;
  std::vector<std::string> log;
  std::vector<RequestEnd> ends;
  std::vector<std::string> events;
};

// A client and a scripted server that logs it in as anna/secret.
class FtpScriptedSession : public ::testing::Test {
 protected:
  // The log-in and the question for features, which a connect asks after it.
  peers::FakeFtpServer& LogIn() {
    return server.Reply("220 Ready").Expect("USER anna").Reply("331 Password").Expect("PASS secret")
        .Reply("230 In").Expect("FEAT").Reply("211 No extensions");
  }
  // Starts the script and connects; the connect is the first request that ends.
  void Connect() {
    server.Start();
    c.UseServer(server.Port());
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c.WaitEnds(1));
  }

  peers::FakeFtpServer server;
  FtpTestClient c;
};

// A scripted session with a temporary folder for the local files.
class FtpFileSession : public FtpScriptedSession {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Logs in and expects PORT for the loopback address.
  peers::FakeFtpServer& Session() { return LogIn().ExpectPrefix("PORT 127,0,0,1,").Reply("200 Port ok"); }
  std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
  std::string Read(const char* name) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return "<absent>";
    return f.readAll().toStdString();
  }
  void Write(const char* name, const std::string& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
      names.push_back(name.toStdString());
    return names;
  }

  QTemporaryDir dir;
};
