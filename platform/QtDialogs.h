#pragma once
// The dialogs of the running program: modal Qt message boxes, input dialogs
// and the certificate question over the active window.

#include "platform/Dialogs.h"

namespace platform {

class QtDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool ConfirmYesNo(const std::string& text) override;
  std::string InputBox(const std::string& title, const std::string& prompt, const std::string& defaultValue) override;
  CertificateAnswer AskAboutCertificate(const CertificateQuestion& question) override;
};

}  // namespace platform
