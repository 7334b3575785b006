#include "platform/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption.empty() ? QApplication::applicationDisplayName() : Text(caption),
                  Text(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool QtDialogs::ConfirmYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, "Confirm", Text(text), QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::string QtDialogs::InputBox(const std::string& title, const std::string& prompt,
                                const std::string& defaultValue) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(Text(title));
  dialog.setLabelText(Text(prompt));
  dialog.setTextValue(Text(defaultValue));
  return dialog.exec() == QDialog::Accepted ? dialog.textValue().toStdString() : std::string();
}

}  // namespace platform
