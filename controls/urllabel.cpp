/*
 * Makes the label look and act like a link by writing its palette and font. The colour setters
 * change only the Active and Inactive foreground. The underline follows the label type and
 * Effect98. A left press shows the pressed colour and can shift the label down a pixel. A left
 * release inside the label runs Click, which raises OnClick and then opens the text behind a
 * prefix chosen by the type. With Effect98, entering and leaving swap the colour and underline
 * instead.
 */
#include "controls/urllabel.h"

#include <QMouseEvent>
#include <QPalette>

#include <string>
#include <utility>

#include "controls/HandCursor.h"
#include "platform/Shell.h"

TURLLabel::TURLLabel(QWidget* AOwner) : QLabel(AOwner) {
  setCursor(controls::HandPointer());
  SetFontColor(FURLColStd);
  SetUnderline(true);
}

void TURLLabel::SetLabelType(TLabelType Value) {
  FLabelType = Value;
  ApplyFontStyle();
  update();
}

void TURLLabel::SetURLColStd(const QColor& Value) {
  FURLColStd = Value;
  SetFontColor(Value);
  update();
}

void TURLLabel::SetURLColPre(const QColor& Value) {
  FURLColPre = Value;
  update();
}

void TURLLabel::SetAllowDown(bool Value) {
  FAllowDown = Value;
  update();
}

void TURLLabel::SetEffect98(bool Value) {
  FEffect98 = Value;
  ApplyFontStyle();
  update();
}

void TURLLabel::SetFont(const QFont& AFont, const QColor& AColor) {
  setFont(AFont);
  SetURLColStd(AColor);
}

QColor TURLLabel::FontColor() const { return palette().color(QPalette::Active, foregroundRole()); }

void TURLLabel::SetFontColor(const QColor& colour) {
  // A disabled label keeps the greyed text of the style.
  QPalette colours = palette();
  colours.setColor(QPalette::Active, foregroundRole(), colour);
  colours.setColor(QPalette::Inactive, foregroundRole(), colour);
  setPalette(colours);
}

void TURLLabel::SetUnderline(bool underline) {
  QFont style = font();
  style.setUnderline(underline);
  setFont(style);
}

// With Effect98 the text stays plain until Hover underlines it; an hmCUSTOM label is underlined by
// neither.
void TURLLabel::ApplyFontStyle() { SetUnderline(FLabelType != TLabelType::hmCUSTOM && !FEffect98); }

void TURLLabel::Click() {
  if (OnClick) OnClick(this);
  const char* prefix = nullptr;
  switch (FLabelType) {
    case TLabelType::hmHTTP:
      prefix = "http:\\\\";
      break;
    case TLabelType::hmMAIL:
      prefix = "mailto:";
      break;
    case TLabelType::hmFTP:
      prefix = "ftp:\\\\";
      break;
    // hmCUSTOM returns here, after OnClick, so it never opens an address.
    case TLabelType::hmCUSTOM:
      return;
  }
  // Nothing to do when no program takes the address.
  platform::ShellExecuteA(0, "", prefix + text().toStdString(), "", "", platform::SW_SHOWNORMAL);
}

void TURLLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  event->accept();  // so that the release comes here too
  if (event->button() != Qt::LeftButton) return;
  LeftPressed = true;
  if (FAllowDown) {
    move(x(), y() + 1);
    MovedDown = true;
  }
  SetFontColor(FURLColPre);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  event->accept();
  const bool left = event->button() == Qt::LeftButton;
  // A left release always clears LeftPressed. Click runs only if the press was on this label and
  // the pointer is still inside it, so dragging off cancels the click.
  if (left && std::exchange(LeftPressed, false) && rect().contains(event->position().toPoint())) Click();
  // With Effect98 the pressed colour is also the hover colour, so it stays until the pointer
  // leaves.
  if (!FEffect98) SetFontColor(FURLColStd);
  // Back to where the press found it, even when AllowDown changed meanwhile.
  if (left && std::exchange(MovedDown, false)) move(x(), y() - 1);
}

void TURLLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  Hover(true);
}

void TURLLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  Hover(false);
}

void TURLLabel::Hover(bool entered) {
  if (!FEffect98) return;
  SetFontColor(entered ? FURLColPre : FURLColStd);
  if (FLabelType != TLabelType::hmCUSTOM) SetUnderline(entered);
  update();
}
