/*
 * Builds the certificate question as a fixed-size dialog: a warning icon, a heading that names the
 * site and turns bold when the certificate changed, the certificate's fields in a form, and three
 * buttons. Each trusting button ends the dialog with its CertificateAnswer value as the result.
 * Cancel and closing reject it, and AnswerOf turns exec's result back into an answer.
 */
#include "platform/CertificateDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

#include "platform/AnsiText.h"

namespace platform {
namespace {

// The server writes what the certificate says: plain text, never markup.
QLabel* TextLabel(const QString& text, QWidget* parent) {
  // Selectable by mouse so the user can copy a value such as the fingerprint; the plain format
  // shows any tags in the text as written.
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

CertificateDialog::CertificateDialog(const CertificateQuestion& question, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Server Certificate");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const QString site = FromAnsi(question.Site);
  // The wording depends on Changed: a changed certificate gets the warning that someone may pose
  // as the server, an untrusted one the shorter sentence.
  Heading = TextLabel(question.Changed ? "Warning: the server " + site +
                                             " sent another certificate than the one trusted before for this site. "
                                             "Someone may be posing as the server."
                                       : "The server " + site + " sent a certificate that is not trusted.",
                      this);
  Heading->setWordWrap(true);
  if (question.Changed) {
    QFont bold = Heading->font();
    bold.setBold(true);
    Heading->setFont(bold);
  }
  Subject = TextLabel(FromAnsi(question.Subject), this);
  Issuer = TextLabel(FromAnsi(question.Issuer), this);
  Validity = TextLabel(FromAnsi(question.NotBefore) + " to " + FromAnsi(question.NotAfter), this);
  Fingerprint = TextLabel(FromAnsi(question.Fingerprint), this);
  Reason = TextLabel(FromAnsi(question.Reason), this);
  Reason->setWordWrap(true);
  auto* advice = TextLabel("Trust it only if you know it is the server's.", this);

  auto* icon = new QLabel(this);
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
  icon->setAlignment(Qt::AlignTop);

  // A caption stands at the top of its row when the value wraps: the form's
  // label alignment is horizontal only, its label fills the row's height.
  auto* fields = new QFormLayout;
  for (auto [caption, value] : {std::pair<const char*, QLabel*>{"Subject:", Subject},
                                {"Issuer:", Issuer},
                                {"Valid:", Validity},
                                {"SHA-256:", Fingerprint},
                                {"Reason:", Reason}}) {
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fields->addRow(label, value);
  }

  TrustFromNowOnButton = new QPushButton("Trust it for this site from &now on", this);
  TrustThisTimeButton = new QPushButton("Trust it this &time", this);
  CancelButton = new QPushButton("&Cancel", this);
  // Without autoDefault, a trust button that has focus does not take over Enter, so Enter still
  // presses Cancel, the default.
  for (QPushButton* button : {TrustFromNowOnButton, TrustThisTimeButton}) button->setAutoDefault(false);
  CancelButton->setDefault(true);
  // done ends exec with the enum's int value, which AnswerOf maps back.
  connect(TrustFromNowOnButton, &QPushButton::clicked, this,
          [this] { done(static_cast<int>(CertificateAnswer::TrustFromNowOn)); });
  connect(TrustThisTimeButton, &QPushButton::clicked, this,
          [this] { done(static_cast<int>(CertificateAnswer::TrustThisTime)); });
  // reject returns QDialog::Rejected, 0, which is the value of CertificateAnswer::Cancel as its
  // first enumerator; closing the window rejects too.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* text = new QVBoxLayout;
  text->addWidget(Heading);
  text->addSpacing(8);
  text->addLayout(fields);
  text->addSpacing(8);
  text->addWidget(advice);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(8);
  // Stretch 1 gives the text column all the width the icon does not need.
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(TrustFromNowOnButton);
  buttons->addWidget(TrustThisTimeButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // SetFixedSize sizes the dialog to its layout's size hint and keeps the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  CancelButton->setFocus();
}

// Example: the trust-from-now-on button calls done(2), so exec returns 2 and this gives
// TrustFromNowOn; 0 from reject, or any other value, gives Cancel.
CertificateAnswer CertificateDialog::AnswerOf(int result) {
  switch (result) {
    case static_cast<int>(CertificateAnswer::TrustFromNowOn): return CertificateAnswer::TrustFromNowOn;
    case static_cast<int>(CertificateAnswer::TrustThisTime): return CertificateAnswer::TrustThisTime;
    default: return CertificateAnswer::Cancel;
  }
}

}  // namespace platform
