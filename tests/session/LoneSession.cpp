#include "tests/session/LoneSession.h"

#include "platform/Drives.h"

LoneSession::LoneSession() {
  state.TempDir = "C:\\";
  client.SetTimeout(30);
  client.SetMultiThreaded(false);
  client.SetDisplayFlag(false);
  client.SetDisplayFileFlag(false);
  client.SetShareMode(TFtpShareMode::ftpShareDenyWrite);
}

void LoneSession::Connect(std::uint16_t port, const std::string& user, const std::string& password,
                          const std::string& initialDir) {
  view.choices.InitialDir = initialDir;
  session.Connect({"127.0.0.1", std::to_string(port), user, password, initialDir, false, encryption});
}

SessionLogic::SessionLogic() {
  platform::SetDrives({{'C', driveC.path().toStdString(), platform::DRIVE_FIXED, "SYSTEM", 0x1001}});
}

std::string SessionLogic::LocalPath(const std::string& name) const {
  return driveC.filePath(QString::fromStdString(name)).toStdString();
}
