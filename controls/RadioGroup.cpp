/*
 * Keeps the buttons in an exclusive QButtonGroup whose ids are the item indexes, so checkedId and
 * button(index) map between items and buttons, and shows them in one column.
 */
#include "controls/RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* AOwner) : QGroupBox(AOwner) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 2, 4, 2);
  column->setSpacing(0);
  // The stretch stays last: each button is inserted before it, so the buttons gather at the top of
  // the box.
  column->addStretch();
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* button : Buttons.buttons()) delete button;
  auto* column = static_cast<QVBoxLayout*>(layout());
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    Buttons.addButton(button, i);
    column->insertWidget(i, button);
  }
}

QStringList TRadioGroup::Items() const {
  QStringList items;
  for (const QAbstractButton* button : Buttons.buttons()) items << button->text();
  return items;
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = Buttons.button(index)) button->setChecked(true);
}
