#include "tests/support/ScriptedDialogs.h"

#include <stdexcept>
#include <utility>

namespace testsupport {

void ScriptedDialogs::QueueConfirm(bool yes) { answers_.push_back({Kind::Confirm, yes, {}}); }

void ScriptedDialogs::QueueInput(std::string answer) { answers_.push_back({Kind::Input, false, std::move(answer)}); }

void ScriptedDialogs::QueueExistingFile(platform::ExistingFileAction action, bool forAll) {
  answers_.push_back({.kind = Kind::ExistingFile, .existing = {action, forAll}});
}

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

void ScriptedDialogs::Unexpected(const std::string& report) {
  if (!OnUnexpected) throw std::logic_error(report);
  OnUnexpected(report);
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Take(Kind kind, const std::string& description) {
  if (answers_.empty() || answers_.front().kind != kind) {
    Unexpected(description + (answers_.empty() ? " with no answer queued"
                                                : " while another kind of answer is queued first"));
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
  return answer && answer->yes;
}

std::string ScriptedDialogs::InputBox(const std::string& title, const std::string& prompt,
                                      const std::string& defaultValue) {
  history_.push_back({Kind::Input, title, prompt, defaultValue, {}});
  const auto answer = Take(Kind::Input, "input box \"" + title + "\" / \"" + prompt + "\"");
  return answer ? answer->text : std::string();
}

platform::CertificateAnswer ScriptedDialogs::AskAboutCertificate(const platform::CertificateQuestion& question) {
  history_.push_back({Kind::Certificate, question.Site, question.Reason, {}, question});
  const auto answer = Take(Kind::Certificate, "certificate question about " + question.Site + " (" + question.Reason + ")");
  if (!answer) return platform::CertificateAnswer::Cancel;
  if (answer->whileOpen) answer->whileOpen();
  return answer->certificate;
}

platform::ExistingFileAnswer ScriptedDialogs::AskAboutExistingFile(const platform::ExistingFileQuestion& question) {
  std::vector<std::string> choices;
  if (!question.continueCaption.empty()) choices.push_back(question.continueCaption);
  choices.insert(choices.end(), {"Overwrite", "Skip"});
  if (question.forAllOffered) choices.push_back("For all files of this run");
  history_.push_back({Kind::ExistingFile, {}, question.text, {}, {}, choices});
  const auto answer = Take(Kind::ExistingFile, "existing-file question \"" + question.text + "\"");
  if (!answer) return {};
  // A user can press only the buttons the question shows.
  if (answer->existing.action == platform::ExistingFileAction::Continue && question.continueCaption.empty()) {
    Unexpected("existing-file question \"" + question.text + "\" answered with a button it lacks");
    return {};
  }
  if (answer->existing.forAll && !question.forAllOffered) {
    Unexpected("existing-file question \"" + question.text + "\" answered for all files, which it does not offer");
    return {answer->existing.action, false};
  }
  return answer->existing;
}

}  // namespace testsupport
