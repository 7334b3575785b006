// kavo-get: downloads one file over FTP with the program's engine, showing the
// protocol dialogue; with -r, a folder's whole tree through the session's
// transfer queue, as a folder dragged in the program comes down. The headless
// counterpart of the program's downloads.
//
//   kavo-get [--passive] [--tls] [--insecure] ftp[s]://[user[:password]@]host[:port]/path/file [local-file]
//   kavo-get -r [--passive] [--tls] [--insecure] ftp[s]://[user[:password]@]host[:port]/path/ [local-folder]
//
// -r takes a URL that ends in "/" and downloads the files of that folder and
// of every folder below it into the local folder (the current one when none
// is given), making the folders that are missing. Files that are there
// already are left as they are; links to folders are not followed. The exit
// status is 0 only when every file came down.
//
// --passive connects to the server for the data (EPSV, or PASV), as a
// computer behind a router or a firewall must; without it the server connects
// back to us (PORT). --tls requires FTP over TLS (AUTH TLS); an ftps:// URL
// means implicit TLS, on port 990 unless the URL gives one. The server's
// certificate must be vouched for by the system's authorities or be the one
// the program trusts for that site; with nobody to ask, anything else is
// refused unless --insecure accepts it for this once. A URL without a
// password takes the login that ~/.netrc gives for the host, as curl and lftp do.

#include <QChar>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ProcessStart.h"
#include "ftp/Ftpcli.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "session/FtpSession.h"
#include "session/FtpUrl.h"
#include "session/Netrc.h"
#include "session/TrustedCertificates.h"

namespace {

// Text from the server, safe for a terminal: its control characters (the C1
// ones too, which terminals obey as well) would move the cursor or rewrite the
// screen, so they are shown as escapes.
std::string Printable(const std::string& text) {
  QString shown;
  for (const QChar c : QString::fromUtf8(text)) {
    if (c.category() == QChar::Other_Control)
      shown += QString::asprintf("\\x%02x", c.unicode());
    else
      shown += c;
  }
  return shown.toStdString();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kavo-get: %s\n", Printable(message).c_str());
  return 2;
}

// The user's ~/.netrc; empty when there is none.
std::string NetrcText() {
  QFile file(QString::fromLocal8Bit(qgetenv("HOME")) + "/.netrc");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

constexpr char kUsage[] =
    "usage: kavo-get [--passive] [--tls] [--insecure] ftp[s]://[user[:password]@]host[:port]/path/file "
    "[local-file]\n"
    "       kavo-get -r [--passive] [--tls] [--insecure] ftp[s]://[user[:password]@]host[:port]/path/ "
    "[local-folder]\n";

// Takes an option ("--insecure", "-r") out of the options before the URL.
bool TakeOption(std::vector<std::string>& arguments, const std::string& option) {
  for (auto it = arguments.begin(); it != arguments.end() && it->starts_with("-"); ++it) {
    if (*it == option) {
      arguments.erase(it);
      return true;
    }
  }
  return false;
}

// The session's windows, for a run without any: the log goes to standard
// output as the protocol dialogue does; the rest is shown nowhere.
class PrintedSession : public session::SessionView {
 public:
  void Log(const std::string& line) override {
    std::printf("%s\n", Printable(line).c_str());
    std::fflush(stdout);
  }
  void ShowStatus(const std::string&) override {}
  void ShowConnected(bool) override {}
  void ShowError(const std::string&) override {}
  void ShowProgress(int) override {}
  void ShowProgressText(const std::string&) override {}
  void SetTitle(const std::string&) override {}
  void BringToFront() override {}
  void RestoreCursor() override {}
  session::UserChoices Choices() const override { return {{}, {}, false, false, true}; }
  std::string RemoteFolder() const override { return "/"; }
  std::string LocalFolder() const override { return "?"; }
  bool RemoteFileListed(const std::string&) const override { return false; }
  std::function<void()> ListAgainLater() override { return [] {}; }
  void LocalFilesChanged() override {}
};

// Downloads the remote folder's tree into the local folder on a session of
// the client, which is set up but not connected; the exit status. The
// client's certificate check stays this tool's.
int DownloadTree(TFtpClient& ftp, const session::LoginFields& login, const std::string& trustFile,
                 const std::string& remoteFolder, const QString& localFolder) {
  if (!QDir().mkpath(localFolder)) return Fail("cannot make the local folder " + localFolder.toStdString());
  // The folder listings go through a file, as the program's do.
  QTemporaryDir listings;
  if (!listings.isValid()) return Fail("no temporary folder for the listings");
  session::SessionState state;
  state.TempDir = platform::WindowsPath(listings.path().toStdString()) + "\\";
  PrintedSession view;
  const auto certificateCheck = ftp.OnCertificateCheck;
  session::FtpSession session(ftp, state, view, trustFile);
  ftp.OnCertificateCheck = certificateCheck;
  session.Connect(login);
  if (!state.Connected) {
    const std::string why = ftp.ErrorMessage().empty() ? ftp.LastResponse() : ftp.ErrorMessage();
    return Fail("connect failed: " + (why.empty() ? "no answer" : why));
  }
  const bool complete =
      session.DownloadFolder(remoteFolder, platform::WindowsPath(QFileInfo(localFolder).absoluteFilePath().toStdString()));
  ftp.Quit();
  if (!complete) return Fail("not every file came down");
  return 0;
}

// The certificates the program trusts: beside its profile file, the program lying beside this tool.
std::string TrustFile() {
  return session::TrustFilePath(platform::ProfileFilePath(platform::ProgramFolder() + "/KavosFTP"));
}

void DescribeCertificate(const TTlsCertificate& certificate) {
  std::fprintf(stderr,
               "  subject:  %s\n  issuer:   %s\n  valid:    %s to %s\n  SHA-256:  %s\n",
               Printable(certificate.Subject).c_str(), Printable(certificate.Issuer).c_str(),
               certificate.NotBefore.c_str(), certificate.NotAfter.c_str(), certificate.Fingerprint.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  QCoreApplication app(argc, argv);
  std::vector<std::string> given = TakeArguments(argc, argv);
  const bool insecure = TakeOption(given, "--insecure");
  const bool recursive = TakeOption(given, "-r");
  const session::StartArguments start = session::ParseStartArguments(given);
  const std::vector<std::string>& args = start.Arguments;
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  const QUrl url(QString::fromLocal8Bit(args[0].c_str()), QUrl::StrictMode);
  const bool implicit = url.scheme() == "ftps";
  if (!url.isValid() || (url.scheme() != "ftp" && !implicit) || url.host().isEmpty())
    return Fail("not an ftp URL: " + session::MaskUrlPassword(args[0]));
  const QString remotePath = url.path(QUrl::FullyDecoded);
  const QString fileName = QFileInfo(remotePath).fileName();
  if (recursive != remotePath.endsWith('/'))
    return Fail(recursive ? "-r takes the URL of a folder, ending in \"/\"" : "the URL names no file");
  const QString folder = remotePath.left(remotePath.size() - fileName.size());

  TFtpClient ftp(nullptr);
  ftp.OnDisplay = [](QObject*, std::string& msg) {
    const bool password = msg.starts_with("> PASS ");
    std::printf("%s\n", password ? "> PASS ********" : Printable(msg).c_str());
    std::fflush(stdout);
  };
  ftp.SetTimeout(30);
  ftp.SetHostName(url.host().toStdString());
  ftp.SetPort(std::to_string(url.port(implicit ? 990 : 21)));
  std::string user = url.userName(QUrl::FullyDecoded).toStdString();
  std::string password = url.password(QUrl::FullyDecoded).toStdString();
  if (password.empty())
    if (const auto login = session::FindNetrcLogin(NetrcText(), url.host().toStdString(), user)) {
      if (user.empty()) user = login->Login;
      password = login->Password;
    }
  ftp.SetUserName(user.empty() ? "anonymous" : user);
  ftp.SetPassWord(password.empty() ? "guest@example.com" : password);
  ftp.SetHostDirName(folder.isEmpty() ? "/" : folder.toStdString());
  ftp.SetHostFileName(fileName.toStdString());
  ftp.SetLocalFileName(args.size() == 2 ? args[1] : fileName.toStdString());
  ftp.SetBinary(true);
  ftp.SetPassive(start.Passive);
  ftp.SetEncryption(implicit    ? TFtpEncryption::ftpTlsImplicit
                    : start.Tls ? TFtpEncryption::ftpTlsExplicit
                                : TFtpEncryption::ftpPlain);
  const std::string trustFile = TrustFile();
  ftp.OnCertificateCheck = [&](QObject*, const TFtpCertificateQuestion& question, TFtpCertificateTrust& trust) {
    trust = session::AnswerCertificateQuestion(trustFile, question, [&](const std::string& doubt) {
      std::fprintf(stderr, "kavo-get: %s the server's certificate: %s\n",
                   insecure ? "--insecure accepts, this once," : "not trusting", Printable(doubt).c_str());
      DescribeCertificate(question.Certificate);
      if (!insecure)
        std::fprintf(stderr, "  Trust it for this site in the program, or accept it this once with --insecure.\n");
      return insecure ? TFtpCertificateTrust::ftpTrustOnce : TFtpCertificateTrust::ftpTrustCancel;
    });
  };

  if (recursive)
    return DownloadTree(ftp,
                        {url.host().toStdString(), std::to_string(url.port(implicit ? 990 : 21)), user, password, "",
                         start.Passive, ftp.Encryption()},
                        trustFile, remotePath.toStdString(),
                        QString::fromLocal8Bit(args.size() == 2 ? args[1].c_str() : "."));

  std::uint16_t result = 0;
  ftp.OnRequestDone = [&result](QObject*, TFtpRequest, std::uint16_t error) { result = error; };
  bool done = ftp.Connect() && ftp.Cwd() && ftp.TypeSet();
  // The server's answer to SIZE is what the file must come to where its reply
  // to RETR names no size; a server that does not know SIZE is no failure.
  if (done) ftp.Size();
  done = done && ftp.Get();
  if (!done) {
    const std::string why = ftp.ErrorMessage().empty() ? ftp.LastResponse() : ftp.ErrorMessage();
    ftp.Quit();
    return Fail("download failed: " + (why.empty() ? "error " + std::to_string(result) : why));
  }
  ftp.Quit();
  std::printf("saved %s (%lld bytes)\n", ftp.LocalFileName().c_str(), static_cast<long long>(ftp.ByteCount()));
  return 0;
}
