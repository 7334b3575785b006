#include "tests/support/UserInput.h"

#include <QProcess>

#include "tests/support/EventWait.h"

namespace peers {
namespace {

constexpr int kInputMs = 20000;
// Beyond any drag distance, in as many steps as a hand makes.
constexpr int kDragSteps = 8;

QStringList MoveTo(QPoint at) { return {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}; }

}  // namespace

::testing::AssertionResult UserInput::Run(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.setProcessEnvironment(environment_);
  xdotool.start("xdotool", arguments);
  if (!WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, kInputMs)) {
    xdotool.kill();
    xdotool.waitForFinished();
    return ::testing::AssertionFailure() << "xdotool " << arguments.join(' ').toStdString() << " took too long";
  }
  if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
    return ::testing::AssertionFailure() << "xdotool " << arguments.join(' ').toStdString()
                                         << " failed: " << xdotool.readAllStandardError().toStdString();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UserInput::Click(QPoint at, int button, const QString& holding) {
  const QStringList click{"click", QString::number(button)};
  if (holding.isEmpty()) return Run(MoveTo(at) + click);
  return Run(MoveTo(at) + QStringList{"keydown", holding} + click + QStringList{"keyup", holding});
}

::testing::AssertionResult UserInput::DoubleClick(QPoint at) {
  return Run(MoveTo(at) + QStringList{"click", "--repeat", "2", "1"});
}

::testing::AssertionResult UserInput::Drag(QPoint from, QPoint to) {
  QStringList arguments = MoveTo(from) + QStringList{"mousedown", "1"};
  for (int step = 1; step <= kDragSteps; ++step) arguments += MoveTo(from + (to - from) * step / kDragSteps);
  arguments += QStringList{"mouseup", "1"};
  return Run(arguments);
}

::testing::AssertionResult UserInput::Keys(const QStringList& keys) {
  return Run(QStringList{"key", "--clearmodifiers"} + keys);
}

::testing::AssertionResult UserInput::Type(const QString& text) { return Run({"type", "--", text}); }

}  // namespace peers
