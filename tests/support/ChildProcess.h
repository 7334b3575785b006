#pragma once
// Helper processes that a test starts and ends (servers, displays).

#include <QByteArray>
#include <QProcess>

namespace peers {

// Starts the process so that it ends with the test, even when the test is
// killed for its time limit (the kernel sends it SIGTERM).
void StartTied(QProcess& process);
// The first line of the process's standard output, without its line end,
// waiting for it inside the event loop; empty when the process ends or
// timeoutMs pass first.
QByteArray FirstLine(QProcess& process, int timeoutMs);
// Asks the process to end, and kills it when it does not.
void Stop(QProcess& process);

}  // namespace peers
