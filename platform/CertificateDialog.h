#pragma once
// The question about a server's certificate: who it names, who issued it,
// when it is valid, its SHA-256 fingerprint and why it is in doubt, with the
// user's three answers. A certificate that differs from the one trusted
// before is a warning that says so. Cancel is the default button, and closing
// the dialog cancels too: the connection goes on only on a trusting answer.

#include <QDialog>

#include "platform/Dialogs.h"

class QLabel;
class QPushButton;

namespace platform {

class CertificateDialog : public QDialog {
  Q_OBJECT

 public:
  CertificateDialog(const CertificateQuestion& question, QWidget* parent);

  // The answer the dialog ended with (exec's result as an answer).
  static CertificateAnswer AnswerOf(int result);

  QLabel* Heading;
  QLabel* Subject;
  QLabel* Issuer;
  QLabel* Validity;
  QLabel* Fingerprint;
  QLabel* Reason;
  QPushButton* TrustFromNowOnButton;
  QPushButton* TrustThisTimeButton;
  QPushButton* CancelButton;
};

}  // namespace platform
