#pragma once
// A text label that behaves like a hyperlink: drawn in link colours with the
// hand pointer, it reacts to the mouse and on a click opens a web, FTP or mail
// address made from its own text.

#include <QColor>
#include <QFont>
#include <QLabel>

#include <functional>

enum class TLabelType { hmHTTP, hmMAIL, hmFTP, hmCUSTOM };

class TURLLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TURLLabel(QWidget* AOwner = nullptr);

  // Each setter applies its value at once and repaints.
  TLabelType LabelType() const { return FLabelType; }
  void SetLabelType(TLabelType Value);
  // The normal text colour.
  QColor URLColStd() const { return FURLColStd; }
  void SetURLColStd(const QColor& Value);
  // The colour while pressed, and while hovered with Effect98.
  QColor URLColPre() const { return FURLColPre; }
  void SetURLColPre(const QColor& Value);
  // The label moves 1 pixel down while the left button is held on it.
  bool AllowDown() const { return FAllowDown; }
  void SetAllowDown(bool Value);
  // Plain text that is underlined in URLColPre only under the mouse.
  bool Effect98() const { return FEffect98; }
  void SetEffect98(bool Value);

  // Assigns the font together with its colour, which becomes URLColStd.
  void SetFont(const QFont& AFont, const QColor& AColor);
  // The colour the text is drawn in now.
  QColor FontColor() const;

  // Raises OnClick, then opens the address, unless the label is hmCUSTOM.
  void Click();

  std::function<void(QObject* Sender)> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetFontColor(const QColor& colour);
  void SetUnderline(bool underline);
  // Underlined unless the label is hmCUSTOM or hovering does it (Effect98).
  void ApplyFontStyle();
  // The hover style of Effect98, as the mouse enters or leaves.
  void Hover(bool entered);

  TLabelType FLabelType = TLabelType::hmHTTP;
  QColor FURLColStd = Qt::blue;
  QColor FURLColPre = Qt::red;
  bool FAllowDown = false;
  bool FEffect98 = false;
  bool LeftPressed = false;
  bool MovedDown = false;
};
