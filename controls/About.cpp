/*
 * Builds the About dialog from its designer form, shows the title in bold navy and the maker's
 * address in underlined blue, and makes OK accept the dialog. Each time the dialog is shown, the
 * title text is set and the dialog is centred before the base show event runs.
 */
#include "controls/About.h"

#include <QPalette>

#include "controls/CentreOnScreen.h"
#include "controls/PixelFont.h"
#include "resources/Resources.h"

using controls::PixelFont;

TAboutForm::TAboutForm(QWidget* AOwner) : QDialog(AOwner) {
  resources::Init();
  setupUi(this);
  Label1->setFont(PixelFont("MS Sans Serif", 13, controls::Bold));
  QPalette navy = Label1->palette();
  navy.setColor(Label1->foregroundRole(), QColor(0x00, 0x00, 0x80));
  Label1->setPalette(navy);
  URLLabel1->SetFont(PixelFont("MS Sans Serif", 11, controls::Underline), Qt::blue);
  URLLabel1->setText(controls::MakerWebAddress);
  URLLabel1->adjustSize();
  connect(OKBtn, &QPushButton::clicked, this, &TAboutForm::OKBtnClick);
}

void TAboutForm::FormShow() { Label1->setText(QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta")); }

void TAboutForm::OKBtnClick() { accept(); }

void TAboutForm::showEvent(QShowEvent* event) {
  FormShow();
  controls::CentreOnScreen(*this);
  QDialog::showEvent(event);
}
