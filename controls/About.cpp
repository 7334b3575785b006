#include "controls/About.h"

#include <QFont>
#include <QPalette>
#include <QScreen>

#include "resources/Resources.h"

namespace {

// Fonts come in pixels, which the layout file cannot hold.
QFont PixelFont(int pixels, bool bold, bool underline) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* AOwner) : QDialog(AOwner) {
  resources::Init();
  setupUi(this);
  Label1->setFont(PixelFont(13, true, false));
  QPalette navy = Label1->palette();
  navy.setColor(Label1->foregroundRole(), QColor(0x00, 0x00, 0x80));
  Label1->setPalette(navy);
  URLLabel1->SetFont(PixelFont(11, false, true), Qt::blue);
  URLLabel1->setText(controls::MakerWebAddress);
  URLLabel1->adjustSize();
  connect(OKBtn, &QPushButton::clicked, this, &TAboutForm::OKBtnClick);
}

void TAboutForm::FormShow() { Label1->setText(QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta")); }

void TAboutForm::OKBtnClick() { accept(); }

void TAboutForm::showEvent(QShowEvent* event) {
  FormShow();
  if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}
