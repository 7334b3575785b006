#include "app/BenchmarkExit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "windows/Transferunit.h"

namespace {

// Watches the start-up timer: its tick opens the measured span, and the
// slot connected after the window's own runs once the step has returned.
// The download's own span opens with its first command in the log, SIZE.
class StallWatch : public QObject {
 public:
  explicit StallWatch(TTransferForm& form) : QObject(&form) {
    form.Timer1.installEventFilter(this);
    QPlainTextEdit* log = form.Memo1;
    connect(log, &QPlainTextEdit::textChanged, this, [this, log] {
      if (clock_.isValid() && download_ == 0 && log->document()->lastBlock().text().startsWith("> SIZE "))
        download_ = clock_.nsecsElapsed();
    });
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
    const qint64 end = clock_.nsecsElapsed();
    std::printf("STALL %.1f\nSTEP %.1f\nDOWNLOAD %.1f\n", static_cast<double>(longest_) / 1e6,
                static_cast<double>(end) / 1e6, static_cast<double>(download_ ? end - download_ : 0) / 1e6);
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }

  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 download_ = 0;
};

}  // namespace

void ArmBenchmarkExit(TTransferForm& transferForm) {
  if (qEnvironmentVariableIsSet("KAVO_BENCH_EXIT")) new StallWatch(transferForm);
}
