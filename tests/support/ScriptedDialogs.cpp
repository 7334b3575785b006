/*
 * Plays back queued answers in order. Each question is first added to history_ and then takes the
 * front answer, which must be of its kind. Messages need no answer, so they never take one.
 */
#include "tests/support/ScriptedDialogs.h"

#include <stdexcept>
#include <utility>

namespace testsupport {

void ScriptedDialogs::QueueConfirm(bool yes) { answers_.push_back({Kind::Confirm, yes, {}}); }

void ScriptedDialogs::QueueInput(std::string answer) { answers_.push_back({Kind::Input, false, std::move(answer)}); }

void ScriptedDialogs::QueueCertificate(platform::CertificateAnswer answer, std::function<void()> whileOpen) {
  answers_.push_back({Kind::Certificate, false, {}, answer, std::move(whileOpen)});
}

std::vector<std::string> ScriptedDialogs::Messages() const {
  std::vector<std::string> texts;
  for (const auto& shown : history_)
    if (shown.kind == Kind::Message) texts.push_back(shown.text);
  return texts;
}

std::vector<platform::CertificateQuestion> ScriptedDialogs::CertificateQuestions() const {
  std::vector<platform::CertificateQuestion> questions;
  for (const auto& shown : history_)
    if (shown.kind == Kind::Certificate) questions.push_back(shown.certificate);
  return questions;
}

void ScriptedDialogs::Clear() {
  answers_.clear();
  history_.clear();
}

// On a mismatch nothing is taken from the queue. Without OnUnexpected a logic_error is thrown;
// with it, the report goes there and nullopt comes back.
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Take(Kind kind, const std::string& description) {
  if (answers_.empty() || answers_.front().kind != kind) {
    const std::string report = description + (answers_.empty() ? " with no answer queued"
                                                               : " while another kind of answer is queued first");
    if (!OnUnexpected) throw std::logic_error(report);
    OnUnexpected(report);
    return std::nullopt;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void ScriptedDialogs::ShowMessage(const std::string& text, const std::string& caption) {
  history_.push_back({Kind::Message, caption, text, {}, {}});
}

bool ScriptedDialogs::ConfirmYesNo(const std::string& text) {
  history_.push_back({Kind::Confirm, {}, text, {}, {}});
  const auto answer = Take(Kind::Confirm, "Yes/No question \"" + text + "\"");
  // An unexpected question answers no.
  return answer && answer->yes;
}

std::string ScriptedDialogs::InputBox(const std::string& title, const std::string& prompt,
                                      const std::string& defaultValue) {
  history_.push_back({Kind::Input, title, prompt, defaultValue, {}});
  const auto answer = Take(Kind::Input, "input box \"" + title + "\" / \"" + prompt + "\"");
  // An unexpected input box gives an empty string, not the default value.
  return answer ? answer->text : std::string();
}

platform::CertificateAnswer ScriptedDialogs::AskAboutCertificate(const platform::CertificateQuestion& question) {
  history_.push_back({Kind::Certificate, question.Site, question.Reason, {}, question});
  const auto answer = Take(Kind::Certificate, "certificate question about " + question.Site + " (" + question.Reason + ")");
  // An unexpected certificate question cancels, and no whileOpen callback runs.
  if (!answer) return platform::CertificateAnswer::Cancel;
  // whileOpen runs before the answer is returned, as if the dialog were still open.
  if (answer->whileOpen) answer->whileOpen();
  return answer->certificate;
}

}  // namespace testsupport
