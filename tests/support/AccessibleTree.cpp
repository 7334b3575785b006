/*
 * Reads the desktop's accessibility tree through a Python helper that speaks one JSON line per
 * answer. Start launches the helper and waits for a "ready" line. Snapshot writes "snapshot" and
 * turns the answer's "nodes" array into AccessibleNode values. WaitFor polls Snapshot until a test
 * condition holds. AccessibleSnapshot keeps the nodes in a flat vector where each node names its
 * parent by index, and all lookups walk these parent links. pending_ carries output read past a
 * line end over to the next ReadLine.
 */
#include "tests/support/AccessibleTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Messages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"

namespace peers {
namespace {

constexpr int kStartMs = 20000;
// A snapshot of a program under memcheck takes a tenth of a second or so.
constexpr int kSnapshotMs = 30000;

AccessibleNode ReadNode(const QJsonObject& object) {
  AccessibleNode node;
  node.role = object["role"].toString();
  node.name = object["name"].toString();
  for (const QJsonValue& state : object["states"].toArray()) node.states << state.toString();
  const QJsonArray box = object["box"].toArray();
  // The "box" array holds x, y, width and height in that order.
  node.box = QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
  // A node without "parent" gets -1 and counts as top-level.
  node.parent = object["parent"].toInt(-1);
  node.text = object["text"].toString();
  node.value = object["value"].toDouble();
  return node;
}

}  // namespace

std::vector<int> AccessibleSnapshot::FindAll(const QString& role, const std::optional<QString>& name, int root) const {
  std::vector<int> found;
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    const AccessibleNode& node = At(i);
    // Below tests strict ancestry, so root itself never matches; root -1 searches every node.
    if (node.role == role && (!name || node.name == *name) && (root < 0 || Below(i, root))) found.push_back(i);
  }
  return found;
}

int AccessibleSnapshot::Find(const QString& role, const std::optional<QString>& name, int root) const {
  const std::vector<int> found = FindAll(role, name, root);
  return found.empty() ? -1 : found.front();
}

int AccessibleSnapshot::TopLevel(int index) const {
  while (index >= 0 && At(index).parent >= 0) index = At(index).parent;
  return index;
}

bool AccessibleSnapshot::Below(int index, int ancestor) const {
  // The walk starts at the parent, so a node is not below itself.
  for (int i = At(index).parent; i >= 0; i = At(i).parent)
    if (i == ancestor) return true;
  return false;
}

std::vector<int> AccessibleSnapshot::Children(int index) const {
  std::vector<int> children;
  // The search starts after index, so it relies on children following their parent in nodes_.
  for (int i = index + 1; i < static_cast<int>(nodes_.size()); ++i)
    if (At(i).parent == index) children.push_back(i);
  return children;
}

QString AccessibleSnapshot::Describe() const {
  QString text;
  std::vector<int> depth(nodes_.size(), 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const AccessibleNode& node = nodes_[i];
    // This uses the parent's depth computed earlier in the loop, so parents must come first; a
    // child of a depth-1 node is indented four spaces.
    if (node.parent >= 0) depth[i] = depth[static_cast<std::size_t>(node.parent)] + 1;
    text += QString(depth[i] * 2, ' ') + node.role + " \"" + node.name + "\"";
    // A log's last lines say most.
    if (!node.text.isEmpty()) text += " text \"" + node.text.right(600) + "\"";
    if (!node.states.isEmpty()) text += " [" + node.states.join(',') + "]";
    text +=
        QString(" (%1,%2 %3x%4)\n").arg(node.box.x()).arg(node.box.y()).arg(node.box.width()).arg(node.box.height());
  }
  return text;
}

AccessibilityReader::~AccessibilityReader() {
  // Closing stdin ends the helper's input before Stop terminates it.
  helper_.closeWriteChannel();
  Stop(helper_);
}

::testing::AssertionResult AccessibilityReader::Start(const QProcessEnvironment& environment) {
  helper_.setProcessEnvironment(environment);
  // Debian's own interpreter has the GObject bindings.
  helper_.setProgram("/usr/bin/python3");
  helper_.setArguments({KAVO_SOURCE_DIR "/tests/support/atspi-snapshot.py"});
  StartTied(helper_);
  const QByteArray ready = ReadLine(kStartMs);
  // Start succeeds only if the first line is a JSON object with "ready" true; otherwise the
  // helper's stderr goes into the failure.
  if (QJsonDocument::fromJson(ready).object()["ready"].toBool()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the AT-SPI reader did not start (scripts/install-deps installs "
                                          "at-spi2-core and the Python bindings): "
                                       << helper_.readAllStandardError().toStdString();
}

QByteArray AccessibilityReader::ReadLine(int timeoutMs) {
  WaitUntil(
      [&] {
        // Output accumulates until a full line arrives or the helper has ended.
        pending_ += helper_.readAllStandardOutput();
        return pending_.contains('\n') || helper_.state() == QProcess::NotRunning;
      },
      timeoutMs);
  const auto end = pending_.indexOf('\n');
  // Without a line end the result is empty, and any partial data stays in pending_ for the next
  // read.
  if (end < 0) return {};
  const QByteArray line = pending_.left(end);
  // The line and its '\n' are removed, and bytes after them are kept.
  pending_.remove(0, end + 1);
  return line;
}

std::optional<AccessibleSnapshot> AccessibilityReader::Snapshot() {
  if (helper_.state() != QProcess::Running) return std::nullopt;
  helper_.write("snapshot\n");
  const QJsonObject answer = QJsonDocument::fromJson(ReadLine(kSnapshotMs)).object();
  // An unreadable or empty line parses to an empty object, which has no "nodes".
  if (!answer.contains("nodes")) return std::nullopt;
  std::vector<AccessibleNode> nodes;
  for (const QJsonValue& node : answer["nodes"].toArray()) nodes.push_back(ReadNode(node.toObject()));
  return AccessibleSnapshot(std::move(nodes));
}

bool AccessibilityReader::WaitFor(const std::function<bool(const AccessibleSnapshot&)>& done, int timeoutMs,
                                  AccessibleSnapshot& last) {
  // The subtraction is unsigned, so elapsed time stays right even when the tick count wraps.
  const std::uint32_t start = platform::GetTickCount();
  for (;;) {
    if (auto snapshot = Snapshot()) {
      last = std::move(*snapshot);
      // last changes only on a successful snapshot, so after a timeout it holds the last good one.
      if (done(last)) return true;
    }
    // The clock is checked only after an attempt, so a timeout of 0 still reads once.
    if (platform::GetTickCount() - start >= static_cast<std::uint32_t>(timeoutMs)) return false;
    // Nothing announces a change of what shows: it is polled.
    Settle(50);
  }
}

}  // namespace peers
