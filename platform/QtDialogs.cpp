/*
 * Implements the Dialogs calls with modal Qt dialogs owned by the active window. Each call runs
 * the dialog's own event loop through exec and returns only once the user has closed it.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include "platform/AnsiText.h"
#include "platform/CertificateDialog.h"

namespace platform {

void QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
  // An empty caption falls back to the application's display name.
  QMessageBox box(QMessageBox::NoIcon, caption.empty() ? QApplication::applicationDisplayName() : FromAnsi(caption),
                  FromAnsi(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool QtDialogs::ConfirmYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, "Confirm", FromAnsi(text), QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  // Yes is the default button, so pressing Enter confirms.
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::string QtDialogs::InputBox(const std::string& title, const std::string& prompt,
                                const std::string& defaultValue) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(FromAnsi(title));
  dialog.setLabelText(FromAnsi(prompt));
  dialog.setTextValue(FromAnsi(defaultValue));
  // Cancelling returns an empty string, the same result as accepting an empty text.
  return dialog.exec() == QDialog::Accepted ? dialog.textValue().toStdString() : std::string();
}

CertificateAnswer QtDialogs::AskAboutCertificate(const CertificateQuestion& question) {
  // The window it stands over may go while it is open (the program ends), and
  // takes the dialog with it: that answers Cancel.
  QPointer<CertificateDialog> dialog = new CertificateDialog(question, QApplication::activeWindow());
  const int result = dialog->exec();
  // The QPointer becomes null once the dialog is deleted along with its parent, and deleting a
  // null pointer on the next line does nothing.
  const CertificateAnswer answer = dialog ? CertificateDialog::AnswerOf(result) : CertificateAnswer::Cancel;
  delete dialog;
  return answer;
}

}  // namespace platform
