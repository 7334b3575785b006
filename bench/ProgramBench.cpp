// The program as the benchmark runs it (bench/bench.py, scenario
// gui-download-big): the same windows and start as KavosFTP, watched. It ends
// once its start-up step has returned (a command-line download has finished
// by then), and prints before it goes the longest time its event loop went
// without serving a 10 ms timer during that step, the step's length (log-in
// and download, without the program's start), and the download's part of it
// (from its first SIZE command on; 0 when there was none):
//
//   STALL <milliseconds>
//   STEP <milliseconds>
//   DOWNLOAD <milliseconds>
//
//   KavosFTP-bench [--passive] ftp://user:password@host:port/dir/file local-file

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Program.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// Watches the start-up timer: its tick opens the measured span, and the
// slot connected after the window's own runs once the step has returned.
// The download's own span opens with the client's first SIZE command.
class StallWatch : public QObject {
 public:
  explicit StallWatch(TProgram& program) : QObject(program.TransferForm.get()) {
    TTransferForm& form = *program.TransferForm;
    form.Timer1.installEventFilter(this);
    program.Form1->FtpClient1->OnCommand = [this](QObject*, std::string& Cmd) {
      if (clock_.isValid() && download_ == 0 && Cmd.starts_with("SIZE ")) download_ = clock_.nsecsElapsed();
    };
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

int main(int argc, char** argv) {
  return ProgramMain(argc, argv, [](TProgram& program) { new StallWatch(program); });
}
