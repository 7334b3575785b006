// kavo-site: adds a site profile to the profile file of a program, or updates
// it, leaving the file's other sites as they are; the profile is then the one
// the login window shows first.
//
//   kavo-site [options] PROGRAM NAME
//
// PROGRAM is the program whose profile file is meant (the file lies beside it,
// or in the user's configuration folder when that folder is not writable).
// With --trust-certificate, the program trusts that certificate for the site's
// host and port from then on, as if its user had said so when asked.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "session/Profiles.h"
#include "session/TrustedCertificates.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "kavo-site: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Adds or updates a site profile in a program's profile file.");
  parser.addHelpOption();
  parser.addPositionalArgument("PROGRAM", "the program whose profile file is meant");
  parser.addPositionalArgument("NAME", "the profile's name (stored in upper case)");
  const QCommandLineOption host("host", "host name or address", "HOST");
  const QCommandLineOption port("port", "port (default 21)", "PORT", "21");
  const QCommandLineOption user("user", "user name", "USER");
  const QCommandLineOption password("password", "password", "PASSWORD");
  const QCommandLineOption remoteDir("remote-dir", "initial remote folder", "FOLDER");
  const QCommandLineOption localDir("local-dir", "initial local folder (a native path)", "FOLDER");
  const QCommandLineOption passive("passive", "passive mode (the client connects for the data)");
  const QCommandLineOption encryption("encryption",
                                      "0 plain FTP (the default), 1 FTP over TLS if the server offers it, "
                                      "2 require explicit FTP over TLS, 3 require implicit FTP over TLS",
                                      "N", "0");
  const QCommandLineOption trust("trust-certificate", "trust the certificate in FILE (PEM) for the host and port",
                                 "FILE");
  parser.addOptions({host, port, user, password, remoteDir, localDir, passive, encryption, trust});
  parser.process(app);
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 2) return Fail("usage: kavo-site [options] PROGRAM NAME (--help tells more)");

  const std::string name = session::ProfileName(positional[1].toStdString());
  if (name.empty()) return Fail("the profile name is empty");
  // Checked before anything is written, so a bad port leaves no half-written profile.
  bool portValid = false;
  const int portNumber = parser.value(port).toInt(&portValid);
  if (!portValid || portNumber < 1 || portNumber > 65535) return Fail("not a port: " + parser.value(port).toStdString());
  bool encryptionValid = false;
  const int encryptionNumber = parser.value(encryption).toInt(&encryptionValid);
  if (!encryptionValid || encryptionNumber < 0 || encryptionNumber > 3)
    return Fail("not an encryption (0 to 3): " + parser.value(encryption).toStdString());
  std::optional<TTlsCertificate> certificate;
  if (parser.isSet(trust)) {
    if (parser.value(host).isEmpty()) return Fail("a trusted certificate needs the site's --host");
    certificate = ReadCertificateFile(parser.value(trust).toStdString());
    if (!certificate) return Fail("no certificate in " + parser.value(trust).toStdString());
  }
  const std::string profileFile = platform::ProfileFilePath(QDir().absoluteFilePath(positional[0]).toStdString());

  session::ProfileView view;
  try {
    session::LoadProfileList(view, profileFile);
    if (view.SiteCB.IndexOf(name) < 0) view.SiteCB.Items.push_back(name);
    view.SiteCB.ItemIndex = view.SiteCB.IndexOf(name);
    view.HostNameEdit = parser.value(host).toStdString();
    view.PortEdit = std::to_string(portNumber);
    view.UserNameEdit = parser.value(user).toStdString();
    view.PasswordEdit = parser.value(password).toStdString();
    view.InitialDirEdit = parser.value(remoteDir).toStdString();
    view.InitialLocalDirEdit =
        parser.isSet(localDir) ? platform::WindowsPath(QDir(parser.value(localDir)).absolutePath().toStdString()) : "C:\\";
    view.ForceLowerCB = false;
    view.AutoDirCB = true;
    view.PassiveCB = parser.isSet(passive);
    view.EncryptionCB = encryptionNumber;
    session::UpdateProfile(view, profileFile);
  } catch (const session::ProfileError& error) {
    return Fail(error.what());
  }
  const std::string trustFile = session::TrustFilePath(profileFile);
  if (certificate && !session::TrustCertificate(trustFile, view.HostNameEdit, portNumber, *certificate))
    return Fail("Unable to write to " + trustFile);
  std::printf("%s\n", profileFile.c_str());
  return 0;
}
