// kavo-site: adds a site profile to the profile file of a program, or updates
// it, leaving the file's other sites as they are; the profile is then the one
// the login window shows first.
//
//   kavo-site [options] PROGRAM NAME
//
// PROGRAM is the program whose profile file is meant (the file lies beside it,
// or in the user's configuration folder when that folder is not writable).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <string>

#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "session/Profiles.h"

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
  parser.addOptions({host, port, user, password, remoteDir, localDir, passive});
  parser.process(app);
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 2) return Fail("usage: kavo-site [options] PROGRAM NAME (--help tells more)");

  const std::string name = session::ProfileName(positional[1].toStdString());
  if (name.empty()) return Fail("the profile name is empty");
  // Checked before anything is written, so a bad port leaves no half-written profile.
  bool portValid = false;
  const int portNumber = parser.value(port).toInt(&portValid);
  if (!portValid || portNumber < 1 || portNumber > 65535) return Fail("not a port: " + parser.value(port).toStdString());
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
    session::UpdateProfile(view, profileFile);
  } catch (const session::ProfileError& error) {
    return Fail(error.what());
  }
  std::printf("%s\n", profileFile.c_str());
  return 0;
}
