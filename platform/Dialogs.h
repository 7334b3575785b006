#pragma once
// Message boxes, Yes/No confirmations and the one-line input box. All that the
// system tells or asks the user goes through the installed dialogs: Qt's in the
// program (platform/QtDialogs.h, installed by its entry), scripted ones in
// tests. Until a program installs some, messages go to standard error,
// questions are answered No and input boxes cancelled.

#include <memory>
#include <string>

namespace platform {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message with an OK button; an empty caption shows the application's name.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool ConfirmYesNo(const std::string& text) = 0;
  // A one-line input box; the text entered, or an empty text when cancelled.
  virtual std::string InputBox(const std::string& title, const std::string& prompt,
                               const std::string& defaultValue) = 0;
};

// Installs dialogs (nullptr: none, the default) and returns the previous ones.
std::shared_ptr<Dialogs> SetDialogs(std::shared_ptr<Dialogs> dialogs);

// The installed dialogs' calls.
void ShowMessage(const std::string& text, const std::string& caption = {});
bool ConfirmYesNo(const std::string& text);
std::string InputBox(const std::string& title, const std::string& prompt, const std::string& defaultValue = {});

// Called by the program entry: from then on the application exception handler
// shows each exception's message in a message box, and the program goes on.
void ReportExceptionsInMessageBoxes();

}  // namespace platform
