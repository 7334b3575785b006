/*
 * Reads one accessibility snapshot of the program's windows by role, name, parent and position.
 * Top-level windows are the nodes without a parent, and every other lookup starts from one of them
 * and searches below it through the snapshot's Find, FindAll and Children. Each lookup returns a
 * node index, or -1 when nothing matches. Most lookups that take an index return -1 or an empty
 * result when given -1, so calls can be chained without checks in between. Nothing is cached: each
 * call walks the snapshot again.
 */
#include "tests/e2e/ProgramScreen.h"

// The transfer window's title only starts with this text, so TransferWindow matches it as a prefix
// rather than exactly.
const QString kTransferTitle = QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Transfer Files to/from:  ");
// LoginWindow matches this exactly, trailing space included.
const QString kLoginTitle = QString::fromUtf8("Kavo´s FTP Client v. 1.01 Beta - Login ");

namespace {

// A list shows its rows as cells: name, size, date.
constexpr int kListColumns = 3;

}  // namespace

// Scans the nodes in snapshot order and returns the first parentless one whose name equals title
// in full; a title that merely starts with it does not match.
int ProgramScreen::Window(const QString& title) const {
  for (int i = 0; i < static_cast<int>(s_.Nodes().size()); ++i)
    if (At(i).parent < 0 && At(i).name == title) return i;
  return -1;
}

// Unlike Window, this accepts only frames and compares by prefix, because the title grows once
// connected; a parentless node of another role with the same start is passed over.
int ProgramScreen::TransferWindow() const {
  for (int i = 0; i < static_cast<int>(s_.Nodes().size()); ++i)
    if (At(i).parent < 0 && At(i).role == "frame" && At(i).name.startsWith(kTransferTitle)) return i;
  return -1;
}

int ProgramScreen::LoginWindow() const { return Window(kLoginTitle); }

// Finds the caption label inside the transfer window and takes its parent as the pane. For a tree
// it searches that pane's children; for a list it searches the pane's parent's children. Either
// way it returns the first child with role tree, so a list is told apart from a tree only by where
// it sits.
int ProgramScreen::View(const QString& label, bool list) const {
  const int window = TransferWindow();
  if (window < 0) return -1;
  // The label and the tree share a pane; the list lies beside that pane.
  const int caption = s_.Find("label", label, window);
  if (caption < 0) return -1;
  const int pane = At(caption).parent;
  for (int child : s_.Children(list ? At(pane).parent : pane))
    if (At(child).role == "tree") return child;
  return -1;
}

// Collects the names of the direct children with role table cell, in child order; for a list this
// gives every cell, row after row.
QStringList ProgramScreen::Items(int tree) const {
  QStringList items;
  if (tree < 0) return items;
  for (int child : s_.Children(tree))
    if (At(child).role == "table cell") items << At(child).name;
  return items;
}

// Cuts the flat cells into rows of kListColumns, and an incomplete last row is dropped: 7 cells
// give rows of cells 0 to 2 and 3 to 5, and the seventh cell is left out.
std::vector<QStringList> ProgramScreen::Rows(int list) const {
  std::vector<QStringList> rows;
  const QStringList cells = Items(list);
  for (int i = 0; i + kListColumns <= cells.size(); i += kListColumns) rows.push_back(cells.mid(i, kListColumns));
  return rows;
}

QStringList ProgramScreen::Names(int list) const {
  QStringList names;
  for (const QStringList& row : Rows(list)) names << row[0];
  return names;
}

int ProgramScreen::Item(int view, const QString& name) const {
  if (view < 0) return -1;
  // A view with a Name column header is treated as a list, whose cells cycle through three
  // columns; a tree never advances column, so every cell is compared.
  const bool list = s_.Find("table column header", QString("Name"), view) >= 0;
  int column = 0;
  for (int child : s_.Children(view)) {
    if (At(child).role != "table cell") continue;
    // Only a row's first cell is compared, so a size or date that equals name never matches.
    if (column == 0 && At(child).name == name) return child;
    if (list) column = (column + 1) % kListColumns;
  }
  return -1;
}

int ProgramScreen::Header(int list, const QString& caption) const {
  return list < 0 ? -1 : s_.Find("table column header", caption, list);
}

QString ProgramScreen::Log() const {
  const int window = TransferWindow();
  const int log = window < 0 ? -1 : s_.Find("text", std::nullopt, window);
  return log < 0 ? QString() : At(log).text;
}

QString ProgramScreen::Panel(int index) const {
  // The status bar's four panels follow its first one, "Status:".
  const int window = TransferWindow();
  const int first = window < 0 ? -1 : s_.Find("label", QString("Status:"), window);
  if (first < 0) return {};
  // The panels are the children of the Status: label's parent, so index 0 is that label itself;
  // Status() reads index 1 and LastError() reads index 3.
  const std::vector<int> panels = s_.Children(At(first).parent);
  // An index past the last panel gives an empty text rather than failing.
  return index < static_cast<int>(panels.size()) ? At(panels[static_cast<std::size_t>(index)]).name : QString();
}

int ProgramScreen::Button(const QString& caption) const {
  const int window = TransferWindow();
  return window < 0 ? -1 : s_.Find("push button", caption, window);
}

int ProgramScreen::AnyMessage() const { return s_.Find("alert"); }

int ProgramScreen::Message(const QString& text) const {
  for (int box : s_.FindAll("alert"))
    if (MessageText(box) == text) return box;
  return -1;
}

// Returns the first label below the box that has a non-empty name, skipping any empty ones before
// it.
QString ProgramScreen::MessageText(int box) const {
  for (int label : s_.FindAll("label", std::nullopt, box))
    if (!At(label).name.isEmpty()) return At(label).name;
  return {};
}

int ProgramScreen::DialogButton(int dialog, const QString& caption) const {
  return dialog < 0 ? -1 : s_.Find("push button", caption, dialog);
}

int ProgramScreen::Field(int dialog, const QString& label) const {
  if (dialog < 0) return -1;
  const std::vector<int> fields = s_.FindAll("text", std::nullopt, dialog);
  // With no label given, the dialog's first text field answers; this is how an input box's single
  // field is found.
  if (label.isEmpty()) return fields.empty() ? -1 : fields.front();
  // The field right of its label, on the same line.
  const int caption = s_.Find("label", label, dialog);
  if (caption < 0) return -1;
  // Picks the first field whose vertical extent holds the label's centre: a label centred at y 120
  // matches a field spanning 110 to 130, whatever their horizontal distance.
  for (int field : fields)
    if (At(field).box.top() <= At(caption).Centre().y() && At(caption).Centre().y() <= At(field).box.bottom())
      return field;
  return -1;
}

// A pop-up menu is looked for among the top-level nodes, not below the window it opened over.
int ProgramScreen::Menu() const {
  for (int i = 0; i < static_cast<int>(s_.Nodes().size()); ++i)
    if (At(i).parent < 0 && At(i).role == "popup menu") return i;
  return -1;
}

QStringList ProgramScreen::MenuEntries(int menu) const {
  QStringList entries;
  if (menu < 0) return entries;
  for (int child : s_.Children(menu))
    if (At(child).role == "menu item") entries << At(child).name;
  return entries;
}

int ProgramScreen::MenuEntry(int menu, const QString& caption) const {
  if (menu < 0) return -1;
  for (int child : s_.Children(menu))
    if (At(child).role == "menu item" && At(child).name.section('\t', 0, 0) == caption) return child;
  return -1;
}
