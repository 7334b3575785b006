#pragma once
// A status bar of text panels side by side, each of a fixed width but the last,
// which takes the rest of the bar.

#include <QFrame>
#include <QString>

#include <vector>

class QLabel;

class TStatusBar : public QFrame {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* AOwner = nullptr);

  void AddPanel(const QString& text, int width);
  int PanelCount() const { return static_cast<int>(Panels.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  int PanelWidth(int index) const;

 private:
  std::vector<QLabel*> Panels;
};
