#pragma once
// Message boxes, Yes/No confirmations, the one-line input box and the
// question about a server's certificate. All that the system tells or asks the
// user goes through the installed dialogs: Qt's in the program
// (platform/QtDialogs.h, installed by its entry), scripted ones in tests.
// Until a program installs some, messages go to standard error, questions are
// answered No, input boxes and certificate questions cancelled.

#include <memory>
#include <string>

namespace platform {

// A server's certificate that needs the user's judgement before a connection
// goes on: what it says of itself, and why it is in doubt.
struct CertificateQuestion {
  std::string Site;  // "host:port", as the user named the host
  std::string Subject;
  std::string Issuer;
  std::string NotBefore;
  std::string NotAfter;
  std::string Fingerprint;  // SHA-256
  std::string Reason;
  // Another certificate was trusted for the site before: a warning.
  bool Changed = false;
};

// Cancel is what closing the question without an answer means.
enum class CertificateAnswer { Cancel, TrustThisTime, TrustFromNowOn };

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
  // Shows the certificate and the reason, and waits for the user's answer.
  // Dialogs that cannot show it refuse the certificate.
  virtual CertificateAnswer AskAboutCertificate(const CertificateQuestion&) { return CertificateAnswer::Cancel; }
};

// Installs dialogs (nullptr: none, the default) and returns the previous ones.
std::shared_ptr<Dialogs> SetDialogs(std::shared_ptr<Dialogs> dialogs);

// The installed dialogs' calls.
void ShowMessage(const std::string& text, const std::string& caption = {});
bool ConfirmYesNo(const std::string& text);
std::string InputBox(const std::string& title, const std::string& prompt, const std::string& defaultValue = {});
CertificateAnswer AskAboutCertificate(const CertificateQuestion& question);

// Called by the program entry: from then on the application exception handler
// shows each exception's message in a message box, and the program goes on.
void ReportExceptionsInMessageBoxes();

}  // namespace platform
