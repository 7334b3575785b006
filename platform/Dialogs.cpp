#include "platform/Dialogs.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/Installed.h"
#include "platform/Messages.h"

namespace platform {
namespace {

// Before a program installs dialogs of its own, nobody is there to answer:
// messages go to standard error, questions are answered No, input boxes and
// certificate questions cancelled, so a program without windows goes on safely.
class NobodyToAsk : public Dialogs {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  }
  bool ConfirmYesNo(const std::string& text) override {
    std::fprintf(stderr, "%s -> No (nobody to ask)\n", text.c_str());
    return false;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
  CertificateAnswer AskAboutCertificate(const CertificateQuestion& question) override {
    std::fprintf(stderr, "The certificate of %s is not trusted (%s) -> Cancel (nobody to ask)\n", question.Site.c_str(),
                 question.Reason.c_str());
    return CertificateAnswer::Cancel;
  }
};

using InstalledDialogs = Installed<Dialogs, NobodyToAsk>;

std::shared_ptr<Dialogs> Current() { return InstalledDialogs::Current(); }

}  // namespace

std::shared_ptr<Dialogs> SetDialogs(std::shared_ptr<Dialogs> dialogs) {
  return InstalledDialogs::Set(std::move(dialogs));
}

void ShowMessage(const std::string& text, const std::string& caption) { Current()->ShowMessage(text, caption); }

bool ConfirmYesNo(const std::string& text) { return Current()->ConfirmYesNo(text); }

std::string InputBox(const std::string& title, const std::string& prompt, const std::string& defaultValue) {
  return Current()->InputBox(title, prompt, defaultValue);
}

CertificateAnswer AskAboutCertificate(const CertificateQuestion& question) {
  return Current()->AskAboutCertificate(question);
}

void ReportExceptionsInMessageBoxes() {
  SetApplicationExceptionHandler([](const std::exception& e) { ShowMessage(e.what()); });
}

}  // namespace platform
