#pragma once
// What the programs on a desktop show, read the way desktop test tools read
// it: through the accessibility interface (AT-SPI), by a helper process
// (tests/support/atspi-snapshot.py) that answers each request with everything
// showing at that moment. Nothing in the program under test serves the test.

#include <gtest/gtest.h>

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace peers {

struct AccessibleNode {
  QString role;  // AT-SPI's role name: "push button", "table cell", "dialog" ...
  QString name;
  QStringList states;  // of "active", "checked", "enabled", "expanded", "focused", "selected"
  QRect box;           // on the screen
  int parent = -1;     // index in the snapshot; -1 for a top-level window or menu
  QString text;        // of a text field
  double value = 0;    // of a progress bar

  bool Has(const QString& state) const { return states.contains(state); }
  QPoint Centre() const { return box.center(); }
};

class AccessibleSnapshot {
 public:
  AccessibleSnapshot() = default;
  explicit AccessibleSnapshot(std::vector<AccessibleNode> nodes) : nodes_(std::move(nodes)) {}

  const std::vector<AccessibleNode>& Nodes() const { return nodes_; }
  const AccessibleNode& At(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
  // Indexes of the nodes below root (all nodes for -1) with the role, and the
  // name when one is given, in tree order.
  std::vector<int> FindAll(const QString& role, const std::optional<QString>& name = std::nullopt, int root = -1) const;
  // The first of them; -1 when there is none.
  int Find(const QString& role, const std::optional<QString>& name = std::nullopt, int root = -1) const;
  // The top-level window or menu the node belongs to.
  int TopLevel(int index) const;
  // The node lies below ancestor.
  bool Below(int index, int ancestor) const;
  // The children of a node, in order.
  std::vector<int> Children(int index) const;
  // The whole tree as indented text, for failure messages.
  QString Describe() const;

 private:
  std::vector<AccessibleNode> nodes_;
};

class AccessibilityReader {
 public:
  AccessibilityReader() = default;
  ~AccessibilityReader();
  AccessibilityReader(const AccessibilityReader&) = delete;
  AccessibilityReader& operator=(const AccessibilityReader&) = delete;

  // Starts the helper on the desktop of environment and waits until it listens.
  ::testing::AssertionResult Start(const QProcessEnvironment& environment);
  // What shows now; nothing when the helper fails to answer in time.
  std::optional<AccessibleSnapshot> Snapshot();
  // Reads again and again, inside the event loop, until done holds or
  // timeoutMs pass; the last snapshot read, and whether done held.
  bool WaitFor(const std::function<bool(const AccessibleSnapshot&)>& done, int timeoutMs, AccessibleSnapshot& last);

 private:
  QByteArray ReadLine(int timeoutMs);

  QProcess helper_;
  QByteArray pending_;
};

}  // namespace peers
