#pragma once
// Dialogs for tests. Answers are queued in advance, in the order the questions
// will come, and every dialog shown is recorded. A question without a matching
// answer at the front of the queue is reported to OnUnexpected (the test main
// makes that a test failure) and answered No or cancel, so a test never waits
// for a user.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace testsupport {

class ScriptedDialogs : public platform::Dialogs {
 public:
  enum class Kind { Message, Confirm, Input, Certificate };
  struct Shown {
    Kind kind;
    std::string title;  // caption or title; empty for confirmations; the site of a certificate
    std::string text;   // message, question or prompt; why a certificate is in doubt
    std::string defaultValue;
    platform::CertificateQuestion certificate;  // of a certificate question
  };

  void QueueConfirm(bool yes);
  // An empty answer stands for cancel.
  void QueueInput(std::string answer);
  // The answer to a certificate question; whileOpen, if given, runs first, as
  // what the user or the server does while the dialog's own loop runs.
  void QueueCertificate(platform::CertificateAnswer answer, std::function<void()> whileOpen = {});
  std::size_t PendingAnswers() const { return answers_.size(); }

  const std::vector<Shown>& History() const { return history_; }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const;
  // The certificate questions asked, in order.
  std::vector<platform::CertificateQuestion> CertificateQuestions() const;
  // Forgets queued answers and history.
  void Clear();

  // Told about a question no answer was queued for; when unassigned, that throws std::logic_error.
  std::function<void(const std::string& description)> OnUnexpected;

  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool ConfirmYesNo(const std::string& text) override;
  std::string InputBox(const std::string& title, const std::string& prompt, const std::string& defaultValue) override;
  platform::CertificateAnswer AskAboutCertificate(const platform::CertificateQuestion& question) override;

 private:
  struct Answer {
    Kind kind;
    bool yes;
    std::string text;
    platform::CertificateAnswer certificate = platform::CertificateAnswer::Cancel;
    std::function<void()> whileOpen;
  };
  // The front answer when it is of that kind; otherwise reports the question.
  std::optional<Answer> Take(Kind kind, const std::string& description);

  std::deque<Answer> answers_;
  std::vector<Shown> history_;
};

}  // namespace testsupport
