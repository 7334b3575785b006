#pragma once
// Lets the event loop run until `done` holds, for five seconds at most; true
// when it holds.

#include <QElapsedTimer>

#include "platform/Messages.h"

template <class Condition>
bool WaitFor(Condition done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) platform::WaitForEvents(100);
  return done();
}
