#include "platform/Dialogs.h"

#include <exception>
#include <utility>

#include "platform/Installed.h"
#include "platform/Messages.h"
#include "platform/QtDialogs.h"

namespace platform {
namespace {

using InstalledDialogs = Installed<Dialogs, QtDialogs>;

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

void ReportExceptionsInMessageBoxes() {
  SetApplicationExceptionHandler([](const std::exception& e) { ShowMessage(e.what()); });
}

}  // namespace platform
