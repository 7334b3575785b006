#pragma once
// What the program's windows show at one moment, as read through AT-SPI: the
// transfer window's trees, lists, log and status panels, the login window,
// and the message boxes, questions, input boxes and menus over them.

#include <QString>
#include <QStringList>

#include <vector>

#include "tests/support/AccessibleTree.h"

extern const QString kTransferTitle;  // followed by the host once connected
extern const QString kLoginTitle;

class ProgramScreen {
 public:
  ProgramScreen() = default;
  explicit ProgramScreen(peers::AccessibleSnapshot snapshot) : s_(std::move(snapshot)) {}

  const peers::AccessibleSnapshot& Snapshot() const { return s_; }
  const peers::AccessibleNode& At(int index) const { return s_.At(index); }

  // The top-level windows; -1 when not showing.
  int TransferWindow() const;
  int LoginWindow() const;
  // A top-level window or dialog by its exact title.
  int Window(const QString& title) const;

  // The four views of the transfer window; -1 when not showing.
  int RemoteTree() const { return View("Remote", false); }
  int RemoteList() const { return View("Remote", true); }
  int LocalTree() const { return View("Local", false); }
  int LocalList() const { return View("Local", true); }
  // The texts of a tree's items, top to bottom.
  QStringList Items(int tree) const;
  // The rows of a list, top to bottom: name, size, date.
  std::vector<QStringList> Rows(int list) const;
  // The names of a list's rows.
  QStringList Names(int list) const;
  // The cell of a tree's item, or of a list's row (by its name); -1 when none.
  int Item(int view, const QString& name) const;
  // A column header of a list.
  int Header(int list, const QString& caption) const;

  // The transfer window's log, its status text and its last error.
  QString Log() const;
  QString Status() const { return Panel(1); }
  QString LastError() const { return Panel(3); }
  // A speed button ("Abort", "Exit" ...) of the transfer window.
  int Button(const QString& caption) const;

  // A message box or question whose text is exactly text; -1 when none shows.
  int Message(const QString& text) const;
  // Any message box or question showing; -1 when none.
  int AnyMessage() const;
  // The text of a message box or question.
  QString MessageText(int box) const;
  // A button of a dialog, message box or question by its caption.
  int DialogButton(int dialog, const QString& caption) const;
  // The text field of a dialog (an input box's answer, a login field after its label).
  int Field(int dialog, const QString& label = {}) const;

  // The pop-up menu showing; -1 when none.
  int Menu() const;
  // Its entries as shown ("Rename\tF2"), and one of them by its caption
  // without the key ("Rename").
  QStringList MenuEntries(int menu) const;
  int MenuEntry(int menu, const QString& caption) const;

 private:
  int View(const QString& label, bool list) const;
  QString Panel(int index) const;

  peers::AccessibleSnapshot s_;
};
