#include "platform/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/AnsiText.h"

namespace platform {

void QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption.empty() ? QApplication::applicationDisplayName() : FromAnsi(caption),
                  FromAnsi(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool QtDialogs::ConfirmYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, "Confirm", FromAnsi(text), QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::string QtDialogs::InputBox(const std::string& title, const std::string& prompt,
                                const std::string& defaultValue) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(FromAnsi(title));
  dialog.setLabelText(FromAnsi(prompt));
  dialog.setTextValue(FromAnsi(defaultValue));
  return dialog.exec() == QDialog::Accepted ? dialog.textValue().toStdString() : std::string();
}

}  // namespace platform
