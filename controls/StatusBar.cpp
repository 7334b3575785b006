#include "controls/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusBar::TStatusBar(QWidget* AOwner) : QFrame(AOwner) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(2);
}

void TStatusBar::AddPanel(const QString& text, int width) {
  auto* panel = new QLabel(text, this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setIndent(2);
  auto* row = static_cast<QHBoxLayout*>(layout());
  // The last panel stretches; the one before it keeps its width from now on.
  // An explicit minimum also keeps a long text from widening the window.
  if (!Panels.empty()) {
    row->setStretchFactor(Panels.back(), 0);
    Panels.back()->setFixedWidth(Panels.back()->minimumWidth());
  }
  panel->setMinimumWidth(width);
  row->addWidget(panel, 1);
  Panels.push_back(panel);
}

QString TStatusBar::PanelText(int index) const { return Panels.at(index)->text(); }

void TStatusBar::SetPanelText(int index, const QString& text) { Panels.at(index)->setText(text); }

int TStatusBar::PanelWidth(int index) const { return Panels.at(index)->width(); }
