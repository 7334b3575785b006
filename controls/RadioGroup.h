#pragma once
// A captioned group of radio buttons, one per item, stacked from the top; at
// most one is selected, and ItemIndex says which (-1 for none).

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TRadioGroup(QWidget* AOwner = nullptr);

  // Replaces the buttons; none is selected afterwards.
  void SetItems(const QStringList& items);
  QStringList Items() const;
  int ItemIndex() const { return Buttons.checkedId(); }
  // Selects the item; an index without an item changes nothing.
  void SetItemIndex(int index);

 private:
  QButtonGroup Buttons;
};
