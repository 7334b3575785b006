#include "app/BenchmarkExit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "transfer/Transferunit.h"

namespace {

// Watches the start-up timer: its tick opens the measured span, and the
// slot connected after the window's own runs once the step has returned.
class StallWatch : public QObject {
 public:
  explicit StallWatch(TTransferForm& form) : QObject(&form) {
    form.Timer1.installEventFilter(this);
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(10);
    connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
    connect(&form.Timer1, &QTimer::timeout, this, [this] { Finish(); });
    ticker_.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer && !clock_.isValid()) clock_.start();
    return false;
  }

 private:
  void Tick() {
    if (!clock_.isValid()) return;
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  void Finish() {
    Tick();
    std::printf("STALL %.1f\nSTEP %.1f\n", static_cast<double>(longest_) / 1e6,
                static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }

  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace

void ArmBenchmarkExit(TTransferForm& transferForm) {
  if (qEnvironmentVariableIsSet("KAVO_BENCH_EXIT")) new StallWatch(transferForm);
}
