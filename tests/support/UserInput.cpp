/*
 * Drives xdotool as a child process with the display's environment. Each action builds an argument
 * list, and Run starts it and waits at most kInputMs. A timeout, a crash or a non-zero exit
 * becomes a failure that carries the command and its standard error. Drag also watches the X
 * connection for the override-redirect window that a drag shows, and keeps moving the pointer
 * until that window appears and follows it.
 */
#include "tests/support/UserInput.h"

#include <QProcess>

#include "platform/Messages.h"
#include "tests/support/EventWait.h"
#include "tests/support/XWindows.h"

namespace peers {
namespace {

// The limit for one xdotool run and for each awaited change during a drag.
constexpr int kInputMs = 20000;
// A drag's moves: as many steps as a hand makes, and how long each waits for
// the drag to begin before the next.
constexpr int kDragSteps = 8;
constexpr int kMoveMs = 500;

// With --sync, xdotool returns only once the pointer has actually moved.
QStringList MoveTo(QPoint at) { return {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}; }

}  // namespace

::testing::AssertionResult UserInput::Run(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.setProcessEnvironment(environment_);
  xdotool.start("xdotool", arguments);
  if (!WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, kInputMs)) {
    // Killed and reaped before returning, so the QProcess is never destroyed while it still runs.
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
  // For example holding "ctrl" runs: mousemove --sync x y keydown ctrl click 1 keyup ctrl.
  return Run(MoveTo(at) + QStringList{"keydown", holding} + click + QStringList{"keyup", holding});
}

::testing::AssertionResult UserInput::DoubleClick(QPoint at) {
  return Run(MoveTo(at) + QStringList{"click", "--repeat", "2", "1"});
}

::testing::AssertionResult UserInput::Drag(QPoint from, QPoint to) {
  // Counted before the press, so only a popup mapped after it can count as the drag's picture.
  const std::size_t popups = x_.PopupsMapped();
  if (auto pressed = Run(MoveTo(from) + QStringList{"mousedown", "1"}); !pressed) return pressed;
  const auto fail = [&](const char* why) {
    // Releases the button on any later failure so it is not left held; that release's own result
    // is ignored.
    Run({"mouseup", "1"});
    return ::testing::AssertionFailure() << why;
  };
  // Step by step towards the target, then to and fro on it, until the drag has begun.
  std::uint32_t picture = 0;
  const std::uint32_t start = platform::GetTickCount();
  for (int step = 1; !picture; ++step) {
    if (platform::GetTickCount() - start > kInputMs) return fail("no drag began");
    // From (0,0) to (80,0), steps 1 to 8 move to 10, 20, … 80. After that odd steps move to (84,0)
    // and even steps back to (80,0), until a picture shows or 20 s pass.
    const QPoint at = step <= kDragSteps ? from + (to - from) * step / kDragSteps : to + QPoint(step % 2 * 4, 0);
    if (auto moved = Run(MoveTo(at)); !moved) return moved;
    // Waits at most half a second per position; the loop condition, not this result, decides
    // whether to go on.
    WaitUntil([&] { return (picture = x_.PopupShownSince(popups)) != 0; }, kMoveMs);
  }
  // Over the target: a last move there, which the picture follows.
  for (const QPoint at : {to + QPoint(1, 1), to}) {
    const QPoint before = x_.Position(picture);
    if (auto moved = Run(MoveTo(at)); !moved) return moved;
    if (!WaitUntil([&] { return x_.Position(picture) != before; }, kInputMs))
      return fail("the drag's picture did not follow the pointer");
  }
  if (auto released = Run({"mouseup", "1"}); !released) return released;
  // The drag counts as ended once its picture is unmapped or destroyed.
  if (!WaitUntil([&] { return !x_.Shown(picture); }, kInputMs))
    return ::testing::AssertionFailure() << "the drag did not end";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UserInput::Keys(const QStringList& keys) {
  return Run(QStringList{"key", "--clearmodifiers"} + keys);
}

::testing::AssertionResult UserInput::Type(const QString& text) { return Run({"type", "--", text}); }

}  // namespace peers
