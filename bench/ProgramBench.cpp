// The program as the benchmark runs it (bench/bench.py, scenarios
// gui-download-big and gui-download-tree): the same windows and start as
// KavosFTP, watched. It ends once its start-up step has returned, and prints
// before it goes the longest time its event loop went without serving a 10 ms
// timer during that step, the step's length (without the program's start),
// and the download's part of it (0 when there was none):
//
//   STALL <milliseconds>
//   STEP <milliseconds>
//   DOWNLOAD <milliseconds>
//
//   KavosFTP-bench [--passive] ftp://user:password@host:port/dir/file local-file
//   KavosFTP-bench --tree [--passive] ftp://user:password@host:port/dir/ local-folder
//
// The first form is the program's command-line download: the step is its
// log-in and download, the download's part from the first SIZE command on.
// The second is a folder dragged by the user: the program starts with the
// server's URL alone, and the step goes on as the user would: the login
// window's Connect, the remote tree opened down to the folder (each folder
// listed as it is selected), and the folder's node dropped on the local list
// while the local tree shows the local folder, so the folder's whole tree
// comes down into a folder of its name there. The download's part is the drop.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/ProcessStart.h"
#include "platform/AnsiText.h"
#include "platform/Paths.h"
#include "session/LocalNames.h"
#include "windows/Katalogstyrning.h"
#include "windows/LoginForm.h"
#include "windows/Transferunit.h"

namespace {

// The drag of the second form: the remote folder's path ("/dir/sub") and the
// local folder, as the local tree names it.
struct FolderDrag {
  std::string Remote;
  std::string Local;
};

// Watches the start-up timer: its tick opens the measured span, and the
// slot connected after the window's own runs once the step has returned
// (with a folder to drag, it drags it first).
class StallWatch : public QObject {
 public:
  StallWatch(TProgram& program, std::optional<FolderDrag> drag)
      : QObject(program.TransferForm.get()), program_(program), drag_(std::move(drag)) {
    TTransferForm& form = *program.TransferForm;
    form.Timer1.installEventFilter(this);
    if (!drag_)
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

  // The user's drag of the folder; empty when it was dropped, else why not.
  std::string Drag(const FolderDrag& drag) {
    TForm1& login = *program_.Form1;
    TTransferForm& form = *program_.TransferForm;
    // As the command line's start does: the benchmark's site is no profile to keep.
    login.SaveProfileCB->setChecked(false);
    login.InitialLocalDirEdit->setText(platform::FromAnsi(drag.Local));
    login.ConnectButClick();
    if (!program_.State.Connected || !program_.State.RemoteRoot) return "the connect failed";
    // Pressing on a node selects it, and selecting lists it, as the drag's press does.
    std::string path;
    for (const QString& name : QString::fromStdString(drag.Remote).split('/', Qt::SkipEmptyParts)) {
      path += "/" + name.toStdString();
      const QTreeWidgetItem* above = form.RemoteTreeView->currentItem();
      QTreeWidgetItem* node = nullptr;
      for (int i = 0; above && i < above->childCount() && !node; ++i)
        if (RemotePathOf(above->child(i)) == path) node = above->child(i);
      if (!node) return "the remote tree shows no folder " + path;
      form.RemoteTreeView->setCurrentItem(node);
      const QTreeWidgetItem* selected = form.RemoteTreeView->currentItem();
      if (!selected || RemotePathOf(selected) != path) return "the remote tree lost " + path;
    }
    // The local tree shows its folders in capitals.
    const std::string shown = form.LocalDirTree->GetSelectedPath();
    if (QString::fromStdString(shown).compare(QString::fromStdString(drag.Local), Qt::CaseInsensitive) != 0)
      return "the local tree shows " + shown + ", not " + drag.Local;
    bool accepted = false;
    form.LocalListView->OnDragOver(form.LocalListView, form.RemoteTreeView, accepted);
    if (!accepted) return "the local list refuses the folder";
    download_ = clock_.nsecsElapsed();
    form.LocalListView->OnDragDrop(form.LocalListView, form.RemoteTreeView);
    return {};
  }

  void Finish() {
    if (drag_) {
      const std::string problem = Drag(*drag_);
      if (!problem.empty()) {
        std::fprintf(stderr, "KavosFTP-bench: %s\n", problem.c_str());
        QCoreApplication::exit(1);
        return;
      }
    }
    Tick();
    const qint64 end = clock_.nsecsElapsed();
    std::printf("STALL %.1f\nSTEP %.1f\nDOWNLOAD %.1f\n", static_cast<double>(longest_) / 1e6,
                static_cast<double>(end) / 1e6, static_cast<double>(download_ ? end - download_ : 0) / 1e6);
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }

  TProgram& program_;
  std::optional<FolderDrag> drag_;
  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 download_ = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: KavosFTP-bench [--passive] ftp://user:password@host:port/dir/file local-file\n"
               "       KavosFTP-bench --tree [--passive] ftp://user:password@host:port/dir/ local-folder\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "--tree")
    return ProgramMain(argc, argv, [](TProgram& program) { new StallWatch(program, std::nullopt); });

  // The program gets the server's URL alone (and --passive); the folder and
  // the local folder are the drag's.
  std::vector<std::string> given = TakeArguments(argc, argv);
  given.erase(given.begin());
  const bool passive = !given.empty() && given[0] == "--passive";
  if (passive) given.erase(given.begin());
  if (given.size() != 2) return Usage();
  const std::string& url = given[0];
  const auto scheme = url.find("://");
  const auto pathStart = scheme == std::string::npos ? scheme : url.find('/', scheme + 3);
  if (pathStart == std::string::npos || url.back() != '/') return Usage();
  const FolderDrag drag{
      QUrl::fromPercentEncoding(QByteArray::fromStdString(url.substr(pathStart))).toStdString(),
      AppendSlash(platform::WindowsPath(QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(given[1])).absoluteFilePath())
                                            .toLocal8Bit()
                                            .toStdString()))};

  std::vector<std::string> arguments{argv[0]};
  if (passive) arguments.push_back("--passive");
  arguments.push_back(url.substr(0, pathStart + 1));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return ProgramMain(static_cast<int>(arguments.size()), pointers.data(),
                     [&drag](TProgram& program) { new StallWatch(program, drag); });
}
