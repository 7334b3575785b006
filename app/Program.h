#pragma once
// The program: its three windows, created in order (the transfer window, the
// About window, the login window) and bound to each other, and its end.
// Whichever way the program ends, the running request is ended first and the
// login window's destruction saves the profile list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ProgramPaths.h"
#include "session/SessionState.h"

class TAboutForm;
class TForm1;
class TTransferForm;

class TProgram {
 public:
  // arguments: the command line without the program's name.
  explicit TProgram(const std::vector<std::string>& arguments,
                    const std::string& profileFileName = platform::ProfileFilePath());
  // The login window goes first: its destruction saves the profile list.
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Shows the transfer window and runs the message loop until the program ends.
  int Run();

  session::SessionState State;
  std::unique_ptr<TTransferForm> TransferForm;
  TAboutForm* AboutForm = nullptr;  // owned by the transfer window
  TForm1* Form1 = nullptr;          // owned by the transfer window

  // The desktop session ends: nothing may be lost if the process goes now.
  void SaveBeforeSessionEnds();
};

// The program's entry: the application, Qt's dialogs, the windows and the
// message loop, for the command line's arguments. Prepare runs once the
// windows exist, before the loop starts (a benchmark's watch on them).
int ProgramMain(int argc, char** argv, const std::function<void(TProgram&)>& Prepare = {});
