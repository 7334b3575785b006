/*
 * Checks the dialog calls of the platform layer and the implementations they are routed to. The
 * free functions ShowMessage, ConfirmYesNo, InputBox and AskAboutCertificate go to the Dialogs
 * object installed with SetDialogs. SetDialogs hands back the object it replaced, so each test can
 * put it back. With none installed, the calls write to standard error and answer No, empty or
 * Cancel. ScriptedDialogs answers from a queue and records every dialog, while QtDialogs opens
 * real modal Qt dialogs that AnswerNextDialog closes from a timer as a user would.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CertificateDialog.h"
#include "platform/Messages.h"
#include "platform/QtDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestPlatform.h"

using namespace platform;
using testsupport::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

// TestDialogs is the shared scripted instance; the four queued answers are taken in order by the
// calls of their kind below.
TEST(ScriptedDialogs, AnswersComeInQueuedOrderAndEveryDialogIsRecorded) {
  ScriptedDialogs& dialogs = TestDialogs();
  dialogs.QueueInput("zed");
  dialogs.QueueConfirm(true);
  dialogs.QueueInput("");
  dialogs.QueueConfirm(false);

  EXPECT_EQ(InputBox("New FTP Site", "Enter Site Profile Name"), "zed");
  // A message takes no answer but is still recorded, with its caption as the title.
  ShowMessage("Couldn't load advert.dll", "Assertion Failed");
  EXPECT_TRUE(ConfirmYesNo("Exit program ? "));
  EXPECT_EQ(InputBox("New FTP Site", "Enter Site Profile Name", "old"), "") << "cancel gives an empty answer";
  ShowMessage("Drag and drop file.");
  EXPECT_FALSE(ConfirmYesNo("Exit current session ? "));

  // Messages lists only ShowMessage texts, while History holds all six dialogs in call order.
  EXPECT_EQ(dialogs.PendingAnswers(), 0u);
  EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"Couldn't load advert.dll", "Drag and drop file."}));
  const auto& shown = dialogs.History();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].kind, Kind::Input);
  EXPECT_EQ(shown[0].title, "New FTP Site");
  EXPECT_EQ(shown[0].text, "Enter Site Profile Name");
  EXPECT_EQ(shown[1].title, "Assertion Failed");
  EXPECT_EQ(shown[2].kind, Kind::Confirm);
  EXPECT_EQ(shown[2].text, "Exit program ? ");
  EXPECT_EQ(shown[3].defaultValue, "old");
  // A message shown without a caption records an empty title.
  EXPECT_EQ(shown[4].title, "");
}

TEST(ScriptedDialogs, QuestionWithoutAMatchingAnswerIsReportedAndAnsweredNo) {
  ScriptedDialogs dialogs;
  std::vector<std::string> reports;
  // Each question without a fitting answer is handed to OnUnexpected instead of failing at once.
  dialogs.OnUnexpected = [&](const std::string& what) { reports.push_back(what); };
  EXPECT_FALSE(dialogs.ConfirmYesNo("Exit program ? "));
  dialogs.QueueInput("name");
  // A queued input does not answer a confirmation: this is reported as the wrong kind and answered
  // No.
  EXPECT_FALSE(dialogs.ConfirmYesNo("Local file already exists! Do you whant to resume download ? "));
  EXPECT_EQ(dialogs.PendingAnswers(), 1u) << "an answer of the wrong kind stays queued";
  EXPECT_EQ(dialogs.InputBox("t", "p", "d"), "name");
  // The queue is empty now, so this makes the third report and gives the empty answer.
  EXPECT_EQ(dialogs.InputBox("t", "p", "d"), "");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_NE(reports[0].find("Exit program ? "), std::string::npos);
  EXPECT_NE(reports[1].find("another kind"), std::string::npos);

  ScriptedDialogs unguarded;
  // Without an OnUnexpected handler, a question with no answer throws std::logic_error.
  EXPECT_THROW(unguarded.ConfirmYesNo("?"), std::logic_error);
}

TEST(Dialogs, InstalledDialogsReceiveTheCallsAndExceptionsCanBeReportedThroughThem) {
  auto own = std::make_shared<ScriptedDialogs>();
  auto previous = SetDialogs(own);
  // The replaced dialogs are the shared test ones, so restoring them below keeps later tests
  // working.
  EXPECT_EQ(previous.get(), &TestDialogs());
  ShowMessage("to the installed dialogs");
  EXPECT_EQ(own->Messages(), std::vector<std::string>{"to the installed dialogs"});
  SetDialogs(previous);

  // The old handler is kept so the process-wide setting can be restored afterwards.
  auto oldHandler = SetApplicationExceptionHandler(nullptr);
  // From here on, an exception given to HandleApplicationException is shown as a message with its
  // text, by whichever dialogs are installed then: here the restored test ones.
  ReportExceptionsInMessageBoxes();
  HandleApplicationException(std::runtime_error("Error 10061 in function connect"));
  SetApplicationExceptionHandler(oldHandler);
  EXPECT_EQ(TestDialogs().Messages(), std::vector<std::string>{"Error 10061 in function connect"});
  EXPECT_EQ(own->Messages().size(), 1u) << "the replaced dialogs see nothing more";
}

TEST(Dialogs, WithoutInstalledDialogsMessagesGoToStandardErrorAndNothingIsAnsweredYes) {
  const auto previous = SetDialogs(nullptr);
  ::testing::internal::CaptureStderr();
  ShowMessage("Error getting file. ");
  ShowMessage("Couldn't load advert.dll", "Assertion Failed");
  const bool yes = ConfirmYesNo("Exit program ? ");
  const std::string typed = InputBox("New FTP Site", "Enter Site Profile Name", "old");
  const std::string written = ::testing::internal::GetCapturedStderr();
  SetDialogs(previous);
  EXPECT_FALSE(yes);
  EXPECT_EQ(typed, "") << "as if cancelled";
  // Each message is one line, with any caption written before its text. The confirmation adds "->
  // No (nobody to ask)", and the input box writes nothing.
  EXPECT_EQ(written, "Error getting file. \nAssertion Failed: Couldn't load advert.dll\nExit program ?  -> No (nobody to ask)\n");
}

namespace {

// Answers the next modal dialog of the Qt implementation: the offscreen
// platform shows nothing, and the dialog is closed as a user would.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
  // Polls every 5 ms. The call that opens the dialog blocks in its own event loop, where this
  // timer still fires, so AnswerNextDialog must be called before that call.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      // Stopping and deleting the timer before answering makes it answer exactly one dialog.
      poll->stop();
      poll->deleteLater();
      answer(dialog);
    }
  });
  poll->start(5);
}

void ClickButton(QWidget* dialog, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(dialog);
  // A failed ASSERT returns only from this helper.
  ASSERT_NE(box, nullptr);
  box->button(which)->click();
}

}  // namespace

TEST(QtDialogs, MessageBoxShowsTextAndCaptionUntilOk) {
  QtDialogs dialogs;
  QString title, text;
  // Qt uses the display name as the title when the caption is empty.
  QApplication::setApplicationDisplayName("Kavo´s FTP Client");
  for (const std::string caption : {"Assertion Failed", ""}) {
    AnswerNextDialog([&](QWidget* d) {
      title = d->windowTitle();
      text = qobject_cast<QMessageBox*>(d)->text();
      ClickButton(d, QMessageBox::Ok);
    });
    dialogs.ShowMessage("Couldn't find address of _Paint \xE5", caption);
    EXPECT_EQ(text, "Couldn't find address of _Paint å") << "8-bit text that is not UTF-8 shows as Latin-1";
    EXPECT_EQ(title, caption.empty() ? QString("Kavo´s FTP Client") : QString("Assertion Failed"));
  }
}

TEST(QtDialogs, ConfirmationAnswersYesOrNo) {
  QtDialogs dialogs;
  // One round clicks Yes and the other No, and the result must match the button clicked.
  for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
    QString text;
    AnswerNextDialog([&, button](QWidget* d) {
      text = qobject_cast<QMessageBox*>(d)->text();
      ClickButton(d, button);
    });
    EXPECT_EQ(dialogs.ConfirmYesNo("Exit program ? "), button == QMessageBox::Yes);
    EXPECT_EQ(text, "Exit program ? ");
  }
}

TEST(QtDialogs, InputBoxGivesTheTextOrEmptyOnCancel) {
  QtDialogs dialogs;
  QString title, prompt, shownDefault;
  AnswerNextDialog([&](QWidget* d) {
    auto* input = qobject_cast<QInputDialog*>(d);
    ASSERT_NE(input, nullptr);
    title = input->windowTitle();
    prompt = input->labelText();
    shownDefault = input->textValue();
    // After accept the dialog returns the changed text, not the default it showed.
    input->setTextValue("Åsa site");
    input->accept();
  });
  EXPECT_EQ(dialogs.InputBox("New FTP Site", "Enter Site Profile Name", "x"), "Åsa site");
  EXPECT_EQ(title, "New FTP Site");
  EXPECT_EQ(prompt, "Enter Site Profile Name");
  EXPECT_EQ(shownDefault, "x");

  // Rejecting gives an empty result even though a default was offered.
  AnswerNextDialog([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
  EXPECT_EQ(dialogs.InputBox("New FTP Site", "Enter Site Profile Name", "kept default"), "");
}

namespace {

// The fields are, in order: site, subject, issuer, validity start and end, fingerprint, reason,
// and whether the certificate changed. The issuer holds markup so the tests can see it shown as
// plain text.
CertificateQuestion SampleQuestion(bool changed) {
  return {"ftp.example.com:21",
          "O=Kavo, CN=ftp.example.com",
          "<b>CN=Kavo Test Authority</b>",
          "2025-01-01 00:00:00 UTC",
          "2027-01-01 00:00:00 UTC",
          "AB:CD:EF",
          changed ? "the certificate differs from the one trusted before for this site" : "self-signed certificate",
          changed};
}

}  // namespace

TEST(QtDialogs, TheCertificateQuestionShowsTheCertificateAndWhyAndGivesTheAnswerClicked) {
  QtDialogs dialogs;
  const struct {
    const char* button;
    CertificateAnswer answer;
  } cases[] = {{"Trust it for this site from now on", CertificateAnswer::TrustFromNowOn},
               {"Trust it this time", CertificateAnswer::TrustThisTime},
               {"Cancel", CertificateAnswer::Cancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QStringList texts;
    QString title;
    bool cancelIsDefault = false;
    AnswerNextDialog([&](QWidget* d) {
      auto* dialog = qobject_cast<CertificateDialog*>(d);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      for (const QLabel* label : {dialog->Heading, dialog->Subject, dialog->Issuer, dialog->Validity,
                                  dialog->Fingerprint, dialog->Reason}) {
        texts << label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << "what the server wrote is no markup";
      }
      cancelIsDefault = dialog->CancelButton->isDefault();
      // '&' is removed before comparing because Qt button labels may carry mnemonic markers.
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().remove('&') == c.button) button->click();
    });
    EXPECT_EQ(dialogs.AskAboutCertificate(SampleQuestion(false)), c.answer);
    EXPECT_EQ(title, "Server Certificate");
    // The heading is built from the site, and the validity joins its two dates with " to ".
    EXPECT_EQ(texts, (QStringList{"The server ftp.example.com:21 sent a certificate that is not trusted.",
                                  "O=Kavo, CN=ftp.example.com", "<b>CN=Kavo Test Authority</b>",
                                  "2025-01-01 00:00:00 UTC to 2027-01-01 00:00:00 UTC", "AB:CD:EF",
                                  "self-signed certificate"}));
    EXPECT_TRUE(cancelIsDefault) << "Enter does not trust";
  }
}

TEST(QtDialogs, AChangedCertificateIsAWarningAndClosingTheQuestionCancels) {
  QtDialogs dialogs;
  QString heading, reason;
  AnswerNextDialog([&](QWidget* d) {
    auto* dialog = qobject_cast<CertificateDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    heading = dialog->Heading->text();
    reason = dialog->Reason->text();
    dialog->close();
  });
  // Closing the window counts as Cancel.
  EXPECT_EQ(dialogs.AskAboutCertificate(SampleQuestion(true)), CertificateAnswer::Cancel);
  EXPECT_EQ(heading,
            "Warning: the server ftp.example.com:21 sent another certificate than the one trusted before for this "
            "site. Someone may be posing as the server.");
  EXPECT_EQ(reason, "the certificate differs from the one trusted before for this site");

  // Escape cancels, and Return cancels too because Cancel is the default button.
  AnswerNextDialog([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(dialogs.AskAboutCertificate(SampleQuestion(false)), CertificateAnswer::Cancel);
  AnswerNextDialog([](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
  EXPECT_EQ(dialogs.AskAboutCertificate(SampleQuestion(false)), CertificateAnswer::Cancel);
}

TEST(QtDialogs, TheCertificateQuestionIsCancelledWhenTheWindowUnderItGoes) {
  QtDialogs dialogs;
  auto* window = new QWidget;
  window->show();
  // The question's dialog is expected to take the active window as its parent.
  QApplication::setActiveWindow(window);
  AnswerNextDialog([&](QWidget* d) {
    EXPECT_EQ(d->parentWidget(), window);
    // Deleting the parent also deletes the dialog, which ends its modal loop.
    delete window;
  });
  // A dialog that vanishes this way is answered Cancel, and no modal widget is left behind.
  EXPECT_EQ(dialogs.AskAboutCertificate(SampleQuestion(false)), CertificateAnswer::Cancel);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Dialogs, WithoutInstalledDialogsACertificateQuestionIsCancelled) {
  const auto previous = SetDialogs(nullptr);
  ::testing::internal::CaptureStderr();
  const CertificateAnswer answer = AskAboutCertificate(SampleQuestion(false));
  const std::string written = ::testing::internal::GetCapturedStderr();
  SetDialogs(previous);
  EXPECT_EQ(answer, CertificateAnswer::Cancel);
  // One line names the site and the reason, then the Cancel that was given.
  EXPECT_EQ(written,
            "The certificate of ftp.example.com:21 is not trusted (self-signed certificate) -> Cancel (nobody to ask)\n");
}
