// kavo-get run as a program against a scripted server, and with -r against real servers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "session/TrustedCertificates.h"
#include "tests/support/DemoServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeFtpServer.h"
#include "tests/support/FileText.h"
#include "tests/support/RealFtpServers.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TlsFtpServers.h"

using peers::FakeFtpServer;
using peers::ServerIdentity;

TEST(KavoGet, ServerTextIsPrintedWithItsControlCharactersEscaped) {
  // An escape sequence that clears the screen, one that sets the window title,
  // and a C1 control (CSI in UTF-8).
  peers::FakeFtpServer server;
  server.Reply("220 \x1b[2J\x1b]0;owned\x07 Ready \xc2\x9b" "31m").Expect("USER anonymous").Reply("331 Password")
      .ExpectPrefix("PASS ").Reply("230 In \xc3\xa9t\xc3\xa9").Expect("FEAT").Reply("211 No extensions")
      .Expect("CWD /").Reply("250 Ok").Expect("TYPE I")
      .Reply("200 Ok").Expect("SIZE f.txt").Reply("550 No such file").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Ok")
      .Expect("RETR f.txt")
      .Reply("550 \x1b[31mNo such file").Expect("QUIT").Reply("221 Bye");
  server.Start();
  QTemporaryDir dir;
  QProcess kavoGet;
  kavoGet.start(QCoreApplication::applicationDirPath() + "/kavo-get",
                {QString("ftp://127.0.0.1:%1/f.txt").arg(server.Port()), dir.filePath("f.txt")});
  ASSERT_TRUE(kavoGet.waitForFinished(30000));
  const std::string out = kavoGet.readAllStandardOutput().toStdString();
  const std::string err = kavoGet.readAllStandardError().toStdString();
  EXPECT_EQ(kavoGet.exitCode(), 2);
  EXPECT_NE(out.find("< 220 \\x1b[2J\\x1b]0;owned\\x07 Ready \\x9b31m\n"), std::string::npos) << out;
  EXPECT_NE(out.find("< 230 In \xc3\xa9t\xc3\xa9\n"), std::string::npos) << "other text stays as it is";
  EXPECT_EQ(err, "kavo-get: download failed: 550 \\x1b[31mNo such file\n");
  for (const std::string& text : {out, err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  }
  ASSERT_TRUE(server.WaitDone());
}

TEST(KavoGet, PassiveBeforeTheUrlMakesTheClientConnectForTheData) {
  peers::FakeFtpServer server;
  const std::string epsv = "229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)";
  server.Reply("220 Ready").Expect("USER anonymous").Reply("331 Password").ExpectPrefix("PASS ").Reply("230 In")
      .Expect("FEAT").Reply("211 No extensions").Expect("CWD /").Reply("250 Ok").Expect("TYPE I").Reply("200 Ok").Expect("SIZE f.txt").Reply("213 12")
      .Expect("EPSV").Reply(epsv)
      .Expect("RETR f.txt").Reply("150 Opening").AcceptData().SendData("passive data").CloseData()
      .Reply("226 Done").Expect("QUIT").Reply("221 Bye");
  server.Start();
  QTemporaryDir dir;
  QProcess kavoGet;
  kavoGet.start(QCoreApplication::applicationDirPath() + "/kavo-get",
                {"--passive", QString("ftp://127.0.0.1:%1/f.txt").arg(server.Port()), dir.filePath("f.txt")});
  ASSERT_TRUE(kavoGet.waitForFinished(30000));
  EXPECT_EQ(kavoGet.exitCode(), 0) << kavoGet.readAllStandardError().toStdString();
  QFile file(dir.filePath("f.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "passive data");
  ASSERT_TRUE(server.WaitDone());
}

namespace {

QString KavoGet() { return QCoreApplication::applicationDirPath() + "/kavo-get"; }

// The arguments of a running process as every user of the computer can list them.
std::string ListedArguments(qint64 pid) {
  QFile file(QString("/proc/%1/cmdline").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return "<gone>";
  std::string text = file.readAll().toStdString();
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

}  // namespace

TEST(KavoGet, APasswordInTheUrlLeavesTheProcessListAndEveryMessage) {
  // The script ends after USER: kavo-get waits for the reply while its arguments are read.
  peers::FakeFtpServer server;
  server.Reply("220 Ready").Expect("USER anna");
  server.Start();
  QTemporaryDir dir;
  QProcess kavoGet;
  kavoGet.start(KavoGet(), {QString("ftp://anna:Pa55-w0rd@127.0.0.1:%1/f.txt").arg(server.Port()), dir.filePath("f.txt")});
  ASSERT_TRUE(peers::WaitUntil([&] { return server.Commands().size() == 1; }, 30000));
  const std::string listed = ListedArguments(kavoGet.processId());
  EXPECT_EQ(listed.find("Pa55-w0rd"), std::string::npos) << listed;
  EXPECT_NE(listed.find(QString("ftp://anna:*********@127.0.0.1:%1/f.txt").arg(server.Port()).toStdString()),
            std::string::npos)
      << listed;
  kavoGet.kill();
  kavoGet.waitForFinished();
  ASSERT_TRUE(server.WaitDone());

  QProcess refused;
  refused.start(KavoGet(), {"sftp://anna:Pa55-w0rd@127.0.0.1/f.txt"});
  ASSERT_TRUE(refused.waitForFinished(30000));
  EXPECT_EQ(refused.readAllStandardError().toStdString(), "kavo-get: not an ftp URL: sftp://anna:****@127.0.0.1/f.txt\n");
}

TEST(KavoGet, AUrlWithoutAPasswordTakesTheLoginOfTheUsersNetrc) {
  QTemporaryDir home;
  const struct {
    const char* login;  // in the URL
    const char* user;
    const char* password;
  } cases[] = {{"", "bert", "from-netrc"}, {"carl@", "carl", "carl's \"own\""}};
  WriteFileText(home.filePath(".netrc").toStdString(),
                "machine 127.0.0.1\n  login bert\n  password from-netrc\n"
                "machine 127.0.0.1 login carl password \"carl's \\\"own\\\"\"\n"
                "default login anonymous password guest@example.com\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    peers::FakeFtpServer server;
    server.Reply("220 Ready").Expect(std::string("USER ") + c.user).Reply("331 Password")
        .Expect(std::string("PASS ") + c.password).Reply("230 In").Expect("FEAT").Reply("211 No extensions")
        .Expect("CWD /").Reply("250 Ok")
        .Expect("TYPE I").Reply("200 Ok").Expect("SIZE f.txt").Reply("213 2").ExpectPrefix("PORT 127,0,0,1,")
        .Reply("200 Ok").Expect("RETR f.txt").Reply("150 Opening").ConnectData().SendData("ok").CloseData()
        .Reply("226 Done").Expect("QUIT").Reply("221 Bye");
    server.Start();
    QProcess kavoGet;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    kavoGet.setProcessEnvironment(environment);
    kavoGet.start(KavoGet(), {QString("ftp://") + c.login + QString("127.0.0.1:%1/f.txt").arg(server.Port()),
                              home.filePath("f.txt")});
    ASSERT_TRUE(kavoGet.waitForFinished(30000));
    EXPECT_EQ(kavoGet.exitCode(), 0) << kavoGet.readAllStandardError().toStdString();
    EXPECT_EQ(kavoGet.readAllStandardOutput().toStdString().find("from-netrc"), std::string::npos);
    EXPECT_EQ(ReadFileText(home.filePath("f.txt").toStdString()), "ok");
    ASSERT_TRUE(server.WaitDone());
  }
}

TEST(KavoGet, UnderAFileSizeLimitTheWriteFailsAndTheFileItReplacesStays) {
  const std::string data(20000, 'd');
  peers::FakeFtpServer server;
  server.Reply("220 Ready").Expect("USER anonymous").Reply("331 Password").ExpectPrefix("PASS ").Reply("230 In")
      .Expect("FEAT").Reply("211 No extensions").Expect("CWD /").Reply("250 Ok").Expect("TYPE I").Reply("200 Ok").Expect("SIZE f.bin")
      .Reply("213 20000").ExpectPrefix("PORT 127,0,0,1,").Reply("200 Ok").Expect("RETR f.bin")
      .Reply("150 Opening").ConnectData().SendData(data).CloseData().Reply("226 Done").Expect("QUIT")
      .Reply("221 Bye");
  server.Start();
  QTemporaryDir dir;
  WriteFileText(dir.filePath("f.bin").toStdString(), "the old file");
  QProcess kavoGet;
  kavoGet.setChildProcessModifier([] {
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  kavoGet.start(KavoGet(), {QString("ftp://127.0.0.1:%1/f.bin").arg(server.Port()), dir.filePath("f.bin")});
  ASSERT_TRUE(kavoGet.waitForFinished(30000));
  EXPECT_EQ(kavoGet.exitStatus(), QProcess::NormalExit) << "not ended by a signal";
  EXPECT_EQ(kavoGet.exitCode(), 2);
  EXPECT_EQ(kavoGet.readAllStandardError().toStdString(),
            "kavo-get: download failed: Error writing local file " + dir.filePath("f.bin").toStdString() +
                ": File too large\n");
  EXPECT_EQ(ReadFileText(dir.filePath("f.bin").toStdString()), "the old file");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.bin"}) << "no partial copy is left";
  ASSERT_TRUE(server.WaitDone());
}

namespace {

// kavo-get in a folder of its own, so that the certificates "the program"
// trusts are those beside it there, and a scripted server.
class KavoGetTls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    peers::TestAuthorityFile();  // the child process trusts it too
    std::error_code linked;
    const std::filesystem::path from = (QCoreApplication::applicationDirPath() + "/kavo-get").toStdString();
    std::filesystem::create_hard_link(from, Tool().toStdString(), linked);
    if (linked) {
      ASSERT_TRUE(std::filesystem::copy_file(from, Tool().toStdString())) << from;
    }
  }

  QString Tool() const { return dir.filePath("kavo-get"); }
  std::string TrustFile() const { return dir.filePath("KavosFTP-certificates.ini").toStdString(); }

  // The rest of an explicit session after the certificate was accepted: the log-in and the download of f.txt.
  static void Download(FakeFtpServer& server) {
    server.Expect("USER anna").Reply("331 Password").Expect("PASS Secret-9").Reply("230 In").Expect("PBSZ 0")
        .Reply("200 Ok").Expect("PROT P").Reply("200 Ok").Expect("FEAT").Reply("211 No extensions").Expect("CWD /").Reply("250 Ok").Expect("TYPE I")
        .Reply("200 Ok").Expect("SIZE f.txt").Reply("213 14").Expect("EPSV")
        .Reply("229 Entering Extended Passive Mode (|||" + std::to_string(server.PassivePort()) + "|)")
        .Expect("RETR f.txt").Reply("150 Opening").AcceptData().SecureData().SendData("encrypted data").CloseData()
        .Reply("226 Done").Expect("QUIT").Reply("221 Bye");
  }

  // Runs the tool (kavo-get, or another beside the test program); its exit code, with what it printed.
  int Run(const QStringList& arguments, const QString& program = {}) {
    QProcess tool;
    tool.start(program.isEmpty() ? Tool() : program, arguments);
    if (!tool.waitForFinished(30000)) return -1;
    out = tool.readAllStandardOutput().toStdString();
    err = tool.readAllStandardError().toStdString();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  }

  QString Local() const { return dir.filePath("f.txt"); }

  QTemporaryDir dir;
  std::string out, err;
};

}  // namespace

TEST_F(KavoGetTls, TlsAndFtpsEncryptTheSessionAndItsDataAndNeverShowThePassword) {
  for (const bool implicit : {false, true}) {
    SCOPED_TRACE(implicit ? "ftps://" : "--tls");
    FakeFtpServer server;
    if (implicit)
      server.StartTls().Reply("220 Ready");
    else
      server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
    Download(server);
    server.Start();
    const QString url = QString(implicit ? "ftps" : "ftp") + "://anna:Secret-9@127.0.0.1:%1/f.txt";
    QStringList arguments{"--passive", url.arg(server.Port()), Local()};
    if (!implicit) arguments.prepend("--tls");
    EXPECT_EQ(Run(arguments), 0) << err;
    EXPECT_EQ(ReadFileText(Local().toStdString()), "encrypted data");
    EXPECT_NE(out.find("! TLS session: TLSv1."), std::string::npos) << out;
    EXPECT_NE(out.find("> PASS ********"), std::string::npos) << out;
    EXPECT_EQ((out + err).find("Secret-9"), std::string::npos);
    ASSERT_TRUE(server.WaitDone());
    QFile::remove(Local());
  }
}

TEST_F(KavoGetTls, CertificatesTheProgramCannotVouchForAreRefusedUnlessInsecure) {
  using Kind = ServerIdentity::Kind;
  struct Case {
    std::string what;
    Kind kind;
    std::string trusted;  // the fingerprint the program trusts for the site: "" none, "*" the server's own
    bool insecure;
    bool downloads;
    std::string said;  // on standard error
  };
  const Case cases[] = {
      {"issued by the authorities", Kind::Trusted, "", false, true, ""},
      {"self-signed", Kind::SelfSigned, "", false, false, "not trusting the server's certificate: self-signed certificate"},
      {"made out to another name", Kind::OtherName, "", false, false,
       "not trusting the server's certificate: made out to another name than 127.0.0.1"},
      {"expired", Kind::Expired, "", false, false, "not trusting the server's certificate: expired on 20"},
      {"self-signed, accepted this once", Kind::SelfSigned, "", true, true,
       "--insecure accepts, this once, the server's certificate: self-signed certificate"},
      {"self-signed, trusted by the program", Kind::SelfSigned, "*", false, true, ""},
      {"changed after the program trusted another", Kind::Trusted, "AA:BB", false, false,
       "not trusting the server's certificate: the certificate differs from the one trusted before for this site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerIdentity identity(c.kind);
    FakeFtpServer server;
    server.SetIdentity(identity);
    server.Reply("220 Ready").Expect("AUTH TLS").Reply("234 Go ahead").StartTls();
    if (c.downloads) Download(server);
    server.Start();
    QFile::remove(QString::fromStdString(TrustFile()));
    if (!c.trusted.empty()) {
      TTlsCertificate certificate;
      certificate.Fingerprint = c.trusted == "*" ? identity.Fingerprint() : c.trusted;
      ASSERT_TRUE(session::TrustCertificate(TrustFile(), "127.0.0.1", server.Port(), certificate));
    }
    QStringList arguments{"--tls", "--passive", QString("ftp://anna:Secret-9@127.0.0.1:%1/f.txt").arg(server.Port()),
                          Local()};
    if (c.insecure) arguments.prepend("--insecure");
    EXPECT_EQ(Run(arguments), c.downloads ? 0 : 2) << err;
    EXPECT_EQ(QFile::exists(Local()), c.downloads);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    if (!c.said.empty()) {
      EXPECT_NE(err.find("SHA-256:  " + identity.Fingerprint()), std::string::npos) << "the certificate shown: " << err;
    }
    if (!c.downloads) {
      EXPECT_NE(err.find("kavo-get: download failed: The server's certificate "), std::string::npos) << err;
    }
    ASSERT_TRUE(server.WaitDone());
    if (!c.downloads) {
      EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"}) << "no user, no password";
    }
    QFile::remove(Local());
  }
}

TEST_F(KavoGetTls, TheDemoServersCertificateOnceTrustedByKavoSiteServesEncryptedDownloadsAcrossRestarts) {
  QTemporaryDir state;
  const QString remote = "/software/tool-1.0.zip";
  std::uint16_t port = 0;
  std::string certificate;
  // The download of scripts/run without a display: explicit TLS, required.
  const auto download = [&](peers::DemoServer& server, const QStringList& mode) {
    return Run(mode + QStringList{"--tls", QString("ftp://demo:demo@127.0.0.1:%1").arg(server.Port()) + remote,
                                  Local()});
  };
  {
    peers::DemoServer server(state.path());
    ASSERT_TRUE(server.Start());
    port = server.Port();
    EXPECT_EQ(QFile::permissions(server.KeyFile()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(download(server, {}), 2);
    EXPECT_NE(err.find("not trusting the server's certificate: self-signed certificate"), std::string::npos) << err;
    EXPECT_FALSE(QFile::exists(Local()));

    ASSERT_EQ(Run({dir.filePath("KavosFTP"), "DEMO", "--host", "127.0.0.1", "--port", QString::number(port),
                   "--encryption", "2", "--trust-certificate", server.CertificateFile()},
                  QCoreApplication::applicationDirPath() + "/kavo-site"),
              0)
        << err;
    certificate = ReadFileText(server.CertificateFile().toStdString());
    for (const QStringList& mode : {QStringList{}, QStringList{"--passive"}}) {
      SCOPED_TRACE(mode.join(' ').toStdString());
      EXPECT_EQ(download(server, mode), 0) << err;
      EXPECT_NE(out.find("! TLS session: TLSv1."), std::string::npos) << out;
      EXPECT_NE(out.find("< 200 Protection set to Private"), std::string::npos) << out;
      EXPECT_TRUE(ReadFileText(Local().toStdString()) == ReadFileText(server.LocalPath(remote).toStdString()))
          << "the server's file, byte for byte";
      QFile::remove(Local());
    }
  }
  // Started again, the server keeps its certificate and its port, so the site and its trust stay right.
  peers::DemoServer again(state.path());
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(again.Port(), port);
  EXPECT_EQ(ReadFileText(again.CertificateFile().toStdString()), certificate);
  EXPECT_EQ(download(again, {}), 0) << err;
  EXPECT_TRUE(ReadFileText(Local().toStdString()) == ReadFileText(again.LocalPath(remote).toStdString()))
      << "the server's file, byte for byte";
}

// --- A folder's tree with -r, against real servers -----------------------------------------

namespace {

class KavoGetTree : public ::testing::TestWithParam<peers::FtpServerKind> {};

// Every file below a folder, by its path there, with its bytes.
std::map<QString, std::string> FilesBelow(const QString& folder) {
  std::map<QString, std::string> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(folder).relativeFilePath(path)] = ReadFileText(path.toStdString());
  }
  return files;
}

}  // namespace

TEST_P(KavoGetTree, ATreeComesDownWholeIntoTheFolderGivenAndAgainLeavesWhatIsThere) {
  const std::unique_ptr<peers::RealFtpServer> server = GetParam().make();
  ASSERT_TRUE(server->Start());
  std::map<QString, std::string> tree;
  for (int i = 0; i < 30; ++i)
    tree[QString("d%1/sub/f%2.bin").arg(i % 3).arg(i)] = std::string(1000 + i * 37, static_cast<char>('a' + i % 26));
  tree["top.txt"] = "top\r\n";
  for (const auto& [path, bytes] : tree) ASSERT_TRUE(server->WriteFile("pub/" + path, QByteArray::fromStdString(bytes)));
  // A link back up: left out whether the server lists it as a link or as the folder it leads to.
  ASSERT_TRUE(QFile::link(".", QDir(server->Root()).filePath("pub/loop")));
  QTemporaryDir dir;
  const QString url = QString("ftp://%1:%2@127.0.0.1:%3/pub/")
                          .arg(QString::fromStdString(server->UserName()), QString::fromStdString(server->Password()))
                          .arg(server->Port());
  const struct {
    const char* what;
    int exitCode;
    const char* summary;
  } runs[] = {{"first", 0, "Files transferred: 31, skipped: 0, failed: 0"},
              {"again: everything is there", 0, "Files transferred: 0, skipped: 31, failed: 0"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    QProcess kavoGet;
    kavoGet.start(KavoGet(), {"-r", url, dir.filePath("into")});
    ASSERT_TRUE(kavoGet.waitForFinished(60000));
    const std::string out = kavoGet.readAllStandardOutput().toStdString();
    EXPECT_EQ(kavoGet.exitCode(), run.exitCode) << kavoGet.readAllStandardError().toStdString();
    EXPECT_NE(out.find(std::string(run.summary) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Not followed: /pub/loop ("), std::string::npos) << out;
    EXPECT_TRUE(FilesBelow(dir.filePath("into")) == tree);
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, KavoGetTree, ::testing::ValuesIn(peers::RealFtpServerKinds()), peers::FtpServerKindName);

TEST(KavoGet, RecursionTakesAFoldersUrlAndAFileUrlTakesNone) {
  const struct {
    QStringList arguments;
    const char* error;
  } cases[] = {
      {{"-r", "ftp://127.0.0.1:1/pub/file"}, "kavo-get: -r takes the URL of a folder, ending in \"/\"\n"},
      {{"ftp://127.0.0.1:1/pub/"}, "kavo-get: the URL names no file\n"},
  };
  for (const auto& c : cases) {
    QProcess kavoGet;
    kavoGet.start(KavoGet(), c.arguments);
    ASSERT_TRUE(kavoGet.waitForFinished(30000));
    EXPECT_EQ(kavoGet.exitCode(), 2);
    EXPECT_EQ(kavoGet.readAllStandardError().toStdString(), c.error);
  }
}

TEST_F(KavoGetTls, ATreeComesDownOverTlsWithTheToolsOwnCertificateCheck) {
  const peers::ServerIdentity identity(ServerIdentity::Kind::SelfSigned);
  std::unique_ptr<peers::RealFtpServer> server;
  for (const auto& kind : peers::TlsFtpServerKinds())
    if (kind.name == "VsftpdExplicit") server = kind.make(identity);
  ASSERT_TRUE(server && server->Start());
  ASSERT_TRUE(server->WriteFile("pub/a.txt", "alpha"));
  ASSERT_TRUE(server->WriteFile("pub/sub/b.txt", "beta"));
  const QString url = QString("ftp://%1:%2@127.0.0.1:%3/pub/")
                          .arg(QString::fromStdString(server->UserName()), QString::fromStdString(server->Password()))
                          .arg(server->Port());
  const QString into = dir.filePath("tree");
  // Nobody to ask: refused, and nothing is logged in to.
  EXPECT_EQ(Run({"-r", "--tls", "--passive", url, into}), 2);
  EXPECT_NE(err.find("not trusting the server's certificate: self-signed certificate"), std::string::npos) << err;
  EXPECT_FALSE(QFile::exists(into + "/a.txt"));
  // Accepted this once.
  EXPECT_EQ(Run({"-r", "--tls", "--passive", "--insecure", url, into}), 0) << err;
  EXPECT_NE(out.find("! TLS session: TLSv1."), std::string::npos) << out;
  EXPECT_EQ(ReadFileText((into + "/a.txt").toStdString()), "alpha");
  EXPECT_EQ(ReadFileText((into + "/sub/b.txt").toStdString()), "beta");
}
