// A transfer's progress in the transfer window's bar.

#include "session/TransferProgress.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "session/FlagHold.h"
#include "session/FtpSession.h"

namespace session {

int ProgressPercent(std::int64_t count, std::int64_t size) {
  if (size <= 0 || count <= 0) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  const double percent = std::nearbyint(static_cast<double>(count) * 100.0 / static_cast<double>(size));
  return static_cast<int>(std::min(percent, 100.0));
}

void FtpSession::FtpClient1Progress(QObject*, std::int64_t Count, bool&) {
  // The windows stay responsive during a transfer. A progress event that
  // those messages deliver lets none through itself: else every chunk of a long
  // download would nest one level deeper, until the stack ran out.
  if (!PumpingProgress) {
    const FlagHold pumping(PumpingProgress);
    QCoreApplication::processEvents();
  }
  if (!State.TransferActive) return;
  // A large transfer moves the bar on every 21st event only.
  if (State.TransferSize >= 50) {
    if (++State.ProgressTicks > 20) {
      ShowProgress(Count);
      State.ProgressTicks = 0;
    }
  } else {
    ShowProgress(Count);
  }
}

void FtpSession::ShowProgress(std::int64_t count) { View.ShowProgress(ProgressPercent(count, State.TransferSize)); }

}  // namespace session
