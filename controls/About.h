#pragma once
// The About window: the product's name and version, its picture and the
// maker's web address as a link.

#include <QDialog>

#include "ui_About.h"

namespace controls {

// The maker's web address as the About window shows it; "http:\\" before it
// gives the maker's web page.
inline constexpr char MakerWebAddress[] = "www.kavo.example.com";

}  // namespace controls

class TAboutForm : public QDialog, public Ui::TAboutForm {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* AOwner = nullptr);

  // Shows the product's name and version.
  void FormShow();
  // Closes the window with the OK result.
  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
