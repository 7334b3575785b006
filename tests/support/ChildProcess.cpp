/*
 * Starts helper processes tied to the test's life, reads their first output line and stops them.
 */
#include "tests/support/ChildProcess.h"

#include <signal.h>
#include <sys/prctl.h>

#include "tests/support/EventWait.h"

namespace peers {

void StartTied(QProcess& process) {
  // The kernel sends the child SIGTERM when the thread that started it dies.
  process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process.start();
}

QByteArray FirstLine(QProcess& process, int timeoutMs) {
  QByteArray output;
  WaitUntil(
      [&] {
        output += process.readAllStandardOutput();
        return output.contains('\n') || process.state() == QProcess::NotRunning;
      },
      timeoutMs);
  const auto end = output.indexOf('\n');
  return end < 0 ? QByteArray() : output.left(end);
}

void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  // After 5 seconds without ending it is killed, and the second wait reaps it.
  if (!process.waitForFinished(5000)) process.kill();
  process.waitForFinished(5000);
}

}  // namespace peers
