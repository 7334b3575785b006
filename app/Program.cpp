#include "app/Program.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include "app/ProcessStart.h"
#include "controls/About.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "platform/RunGuarded.h"
#include "session/FtpUrl.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

TProgram::TProgram(const std::vector<std::string>& arguments, const std::string& profileFileName) {
  session::StartArguments start = session::ParseStartArguments(arguments);
  State.CommandLine = std::move(start.Arguments);
  State.CommandLinePassive = start.Passive;
  State.CommandLineTls = start.Tls;
  TransferForm = std::make_unique<TTransferForm>(State);
  AboutForm = new TAboutForm(TransferForm.get());
  Form1 = new TForm1(*TransferForm, State, profileFileName);
  TransferForm->SetAboutForm(AboutForm);
  TransferForm->OnTerminate = [] { QCoreApplication::exit(0); };
}

TProgram::~TProgram() {
  if (TransferForm) TransferForm->EndRunningRequest();
  delete Form1;
  TransferForm.reset();
}

int TProgram::Run() {
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, TransferForm.get(),
                   [this](QSessionManager&) { platform::RunGuarded([this] { SaveBeforeSessionEnds(); }); });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, TransferForm.get(),
                   [this] { platform::RunGuarded([this] { TransferForm->EndRunningRequest(); }); });
  TransferForm->show();
  return QApplication::exec();
}

void TProgram::SaveBeforeSessionEnds() {
  TransferForm->EndRunningRequest();
  Form1->FormDestroy();
}

int ProgramMain(int argc, char** argv, const std::function<void(TProgram&)>& Prepare) {
  IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName("KavosFTP");
  QApplication::setDesktopFileName("kavosftp");
  platform::SetDialogs(std::make_shared<platform::QtDialogs>());
  platform::ReportExceptionsInMessageBoxes();
  TProgram program(TakeArguments(argc, argv));
  if (Prepare) Prepare(program);
  // The pictures are there once the windows are.
  QApplication::setWindowIcon(QIcon(":/Logo1"));
  return program.Run();
}
