// Kavo´s FTP Client: the desktop program.
//
//   KavosFTP [--passive] [ftp://user:password@host:port/dir/file [local-file]]
//
// Without arguments the login window opens; with a URL its fields are filled
// from it; with a local file as well, that file is downloaded at once.

#include <QApplication>
#include <QIcon>

#include <string>
#include <vector>

#include "app/BenchmarkExit.h"
#include "app/ProcessStart.h"
#include "app/Program.h"
#include "platform/Dialogs.h"

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName("KavosFTP");
  QApplication::setDesktopFileName("kavosftp");
  platform::ReportExceptionsInMessageBoxes();
  TProgram program(TakeArguments(argc, argv));
  ArmBenchmarkExit(*program.TransferForm);
  // The pictures are there once the windows are.
  QApplication::setWindowIcon(QIcon(":/Logo1"));
  return program.Run();
}
