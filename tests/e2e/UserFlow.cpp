/*
 * Runs one test's session from SetUp to TearDown. SetUp builds a private folder, a copy of the
 * program, a virtual desktop and the X, input and accessibility connections. AddSite must come
 * before Launch, which starts the program under valgrind with an environment confined to the
 * test's folder. Every user step relies on See, which polls snapshots until a condition holds and
 * keeps the last one in screen_. Click, Drag and the composite helpers take node indices from that
 * stored screen, so a step must See before it acts. TearDown closes or kills the program, then
 * turns memcheck's XML report into a failure.
 */
#include "tests/e2e/UserFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "platform/Messages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/ProgramCopy.h"

namespace {

// memcheck's exit status when it found errors; the program itself never ends so.
constexpr int kMemcheckErrorStatus = 97;
// How long the site tool may run before AddSite reports it failed.
constexpr int kToolMs = 30000;
// A request ends in a tenth of a second or so, and the next starts at once.
constexpr std::uint32_t kQuietMs = 1000;
// Frames printed per stack in a memcheck failure; deeper frames are counted but left out.
constexpr int kFramesShown = 14;

::testing::AssertionResult NotSeen(const QString& what, const ProgramScreen& screen) {
  // Appends a description of the whole last snapshot, so the failure shows what was on screen
  // instead of the thing awaited.
  return ::testing::AssertionFailure() << "the windows did not show " << what.toStdString() << "; they showed:\n"
                                       << screen.Snapshot().Describe().toStdString();
}

}  // namespace

void UserFlow::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Each test writes below a folder named after it; removing the folder first keeps an earlier
  // run's files out of this run's results.
  output_ = QString(KAVO_E2E_OUTPUT_DIR "/") + test->name();
  QDir(output_).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(output_));

  // A program file of its own, so that its profile file (beside it) is this test's.
  ASSERT_TRUE(peers::CopyProgram(dir_.filePath("bin")));
  for (const char* folder : {"drive/downloads", "runtime", "desktop", "home"})
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(folder)));
  // The runtime folder is made owner-only, as the XDG base directory rules require of
  // XDG_RUNTIME_DIR, which Launch points at it.
  QFile::setPermissions(dir_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // The order matters: the X connection needs the desktop's display, the input needs that
  // connection, and the reader needs the desktop's client environment.
  ASSERT_TRUE(desktop_.Start(dir_.filePath("desktop")));
  x_ = std::make_unique<peers::XConnection>(desktop_.Display());
  ASSERT_TRUE(x_->Connected());
  // The names the flows type hold an "é".
  ASSERT_TRUE(x_->AddKeys(U"é"));
  user_ = std::make_unique<peers::UserInput>(desktop_.ClientEnvironment(), *x_);
  ASSERT_TRUE(reader_.Start(desktop_.ClientEnvironment()));
}

void UserFlow::TearDown() {
  // The protocol log as the window showed it last, beside the screenshots.
  QFile log(output_ + "/transfer-log.txt");
  // Written from screen_ as last read, before the program is stopped; if the transfer window was
  // never seen, the file stays empty.
  if (log.open(QIODevice::WriteOnly)) log.write(screen_.Log().toUtf8());
  if (program_.state() != QProcess::NotRunning) {
    // After a failure the program is killed, and a screenshot already taken by See is kept.
    // Otherwise the program is closed as a user would close it, so that its exit status can be
    // checked.
    if (HasFailure()) {
      if (!QFile::exists(output_ + "/failure.png")) Screenshot("failure");
      program_.kill();
      program_.waitForFinished();
    } else if (x_) {
      // The user closes the transfer window; the program ends with it.
      const bool shown = See("the transfer window", [](const ProgramScreen& s) { return s.TransferWindow() >= 0; });
      // The X window is looked up by the title AT-SPI reported, since the title changes with the
      // host; 0 means not found, and then no close is requested.
      const std::uint32_t window =
          shown ? peers::FindWindow(desktop_.Display(), screen_.At(screen_.TransferWindow()).name, kStepMs) : 0;
      EXPECT_NE(window, 0u) << "the transfer window, to close it";
      if (window) x_->RequestClose(window);
      EXPECT_EQ(ExitStatus(), 0) << "the program ends with status 0 when its window is closed";
    }
  }
  // Runs on every path; without a report file it returns at once.
  ExpectMemcheckClean();
}

QString UserFlow::LocalPath(const QString& relative) const { return dir_.filePath("drive/" + relative); }

QString UserFlow::TestPath(const QString& relative) const { return dir_.filePath(relative); }

QString UserFlow::ProfileFile() const { return dir_.filePath("bin/KavosFTP.ini"); }

::testing::AssertionResult UserFlow::AddSite(const QString& name, std::uint16_t port, const QString& user,
                                             const QString& password, const QStringList& options) {
  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The site tool gets the same drive C: mapping that Launch gives the program.
  environment.insert("KAVO_DRIVES", "C=" + dir_.filePath("drive"));
  tool.setProcessEnvironment(environment);
  tool.start(QCoreApplication::applicationDirPath() + "/kavo-site",
             QStringList{dir_.filePath("bin/KavosFTP"), name, "--host", "127.0.0.1", "--port", QString::number(port),
                         "--user", user, "--password", password, "--remote-dir", "/", "--local-dir",
                         LocalPath("downloads")} +
                 options);
  // A timeout, a crash or a non-zero exit all fail the step, with the tool's error output in the
  // message.
  if (!peers::WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, kToolMs) ||
      tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return ::testing::AssertionFailure() << "kavo-site failed: " << tool.readAllStandardError().toStdString();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UserFlow::Launch() {
  // Starts from the desktop's client environment, so the program reaches that display and its
  // buses.
  QProcessEnvironment environment = desktop_.ClientEnvironment();
  // Its own drive C:, home, temporary, configuration and data folders: nothing of the machine's.
  environment.insert("KAVO_DRIVES", "C=" + dir_.filePath("drive"));
  environment.insert("HOME", dir_.filePath("home"));
  environment.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
  environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
  environment.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
  environment.insert("XDG_DATA_HOME", dir_.filePath("data"));
  // Qt's regular expressions compile to machine code that memcheck cannot follow.
  environment.insert("QT_ENABLE_REGEXP_JIT", "0");
  program_.setProcessEnvironment(environment);
  program_.setStandardOutputFile(output_ + "/program.log");
  // Both streams go into program.log; the error stream opens it for appending, so it does not cut
  // off what the output stream writes.
  program_.setStandardErrorFile(output_ + "/program.log", QIODevice::Append);
  program_.setProgram("valgrind");
  // Leaks are not looked for (the XML report would look for them all the same).
  program_.setArguments({"--tool=memcheck", "--leak-check=no", "--show-leak-kinds=none", "--errors-for-leak-kinds=none",
                         "--track-origins=no", "--num-callers=30",
                         "--error-exitcode=" + QString::number(kMemcheckErrorStatus), "--gen-suppressions=all",
                         "--suppressions=" KAVO_SOURCE_DIR "/tests/e2e/memcheck.supp", "--xml=yes",
                         "--xml-file=" + output_ + "/memcheck.xml", dir_.filePath("bin/KavosFTP")});
  peers::StartTied(program_);
  // Waits only until the process leaves Starting. Running means valgrind itself started; the
  // program under it may still fail later.
  peers::WaitUntil([&] { return program_.state() != QProcess::Starting; }, kStepMs);
  if (program_.state() != QProcess::Running)
    return ::testing::AssertionFailure() << "cannot run valgrind (scripts/install-deps installs it)";
  return ::testing::AssertionSuccess();
}

int UserFlow::ExitStatus() {
  // Waits up to kStepMs for the process to end. A timeout, a crash or a kill all give -1, so 0
  // means a normal exit with code 0.
  if (!peers::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, kStepMs)) return -1;
  return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
}

void UserFlow::ExpectMemcheckClean() {
  QFile file(output_ + "/memcheck.xml");
  if (!file.open(QIODevice::ReadOnly)) return;  // the program never ran
  // Each error as memcheck words it, with the frames of its stacks.
  QXmlStreamReader xml(&file);
  QStringList errors;
  int frames = 0;
  while (!xml.atEnd()) {
    // Only start elements are acted on; text and end elements are skipped, or consumed by the
    // reads below.
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // Each error element opens a new entry, and the isEmpty check ignores what, auxwhat and text
    // elements that come before the first error.
    if (xml.name() == QLatin1String("error")) errors << QString();
    if (errors.isEmpty()) continue;
    if (xml.name() == QLatin1String("what") || xml.name() == QLatin1String("auxwhat") ||
        xml.name() == QLatin1String("text"))
      errors.last() += xml.readElementText() + "\n";
    // A new stack resets the frame count, so each stack of an error shows its own innermost
    // frames.
    if (xml.name() == QLatin1String("stack")) frames = 0;
    // The innermost frames of each stack say enough.
    if (xml.name() != QLatin1String("frame") || ++frames > kFramesShown) continue;
    QString function, object, place;
    // Reads the frame's child elements; readElementText consumes each one, and the loop stops at
    // the frame's end element.
    while (xml.readNextStartElement()) {
      const QString field = xml.name().toString();
      const QString value = xml.readElementText();
      if (field == "fn") function = value;
      if (field == "obj") object = value;
      if (field == "file") place = value;
      if (field == "line") place += ":" + value;
    }
    // A frame prints as "function (file:line)", falling back to the object file when there is no
    // source file and to "?" when the function is unnamed.
    errors.last() += "    " + (function.isEmpty() ? "?" : function) + " (" + (place.isEmpty() ? object : place) + ")\n";
  }
  if (errors.isEmpty()) return;
  // The joined report is capped at 12000 characters.
  ADD_FAILURE() << "memcheck found " << errors.size() << " error(s) in the program (" << file.fileName().toStdString()
                << "):\n"
                << errors.join("\n").left(12000).toStdString();
}

::testing::AssertionResult UserFlow::See(const QString& what, const std::function<bool(const ProgramScreen&)>& done,
                                         int timeoutMs) {
  peers::AccessibleSnapshot last;
  // Each snapshot is wrapped in a ProgramScreen before done sees it, and the last snapshot read is
  // kept whether or not done ever held.
  const bool seen = reader_.WaitFor(
      [&](const peers::AccessibleSnapshot& snapshot) { return done(ProgramScreen(snapshot)); }, timeoutMs, last);
  // screen_ is replaced on success and on failure alike, so node indices taken before this call
  // refer to an older snapshot and must be looked up again.
  screen_ = ProgramScreen(std::move(last));
  if (seen) return ::testing::AssertionSuccess();
  // What the user saw when the flow went wrong.
  if (!QFile::exists(output_ + "/failure.png")) Screenshot("failure");
  return NotSeen(what, screen_);
}

::testing::AssertionResult UserFlow::WaitUntilSettled() {
  QString log;
  // changed holds the tick of the log's last change; 0 marks that no snapshot has been seen yet.
  std::uint32_t changed = 0;
  return See("the protocol log at rest", [&](const ProgramScreen& s) {
    const std::uint32_t now = platform::GetTickCount();
    if (changed == 0 || s.Log() != log) {
      log = s.Log();
      changed = now;
    }
    // Unsigned subtraction stays correct across the tick counter's wrap. For example, a log last
    // changed at 5000 with now at 6200 gives 1200, which is at least 1000, so the log is settled.
    return now - changed >= kQuietMs;
  });
}

void UserFlow::Screenshot(const QString& name) {
  // Without an X connection, as when SetUp stopped early, there is nothing to capture.
  if (!x_) return;
  EXPECT_TRUE(x_->SaveScreenshot(output_ + "/" + name + ".png")) << "screenshot " << name.toStdString();
}

::testing::AssertionResult UserFlow::Click(int node, int button) {
  if (node < 0) return ::testing::AssertionFailure() << "nothing to click";
  // Clicks the node's centre as recorded in screen_, so node must come from the latest See.
  return user_->Click(screen_.At(node).Centre(), button);
}

::testing::AssertionResult UserFlow::ClickHolding(const QString& key, int node) {
  if (node < 0) return ::testing::AssertionFailure() << "nothing to click";
  return user_->Click(screen_.At(node).Centre(), 1, key);
}

::testing::AssertionResult UserFlow::DoubleClick(QPoint at) { return user_->DoubleClick(at); }

::testing::AssertionResult UserFlow::Keys(const QStringList& keys) { return user_->Keys(keys); }

::testing::AssertionResult UserFlow::Drag(int from, int to) {
  if (from < 0 || to < 0) return ::testing::AssertionFailure() << "nothing to drag, or nowhere to drop";
  // Presses at the centre of from and releases at the centre of to, both taken from screen_.
  return user_->Drag(screen_.At(from).Centre(), screen_.At(to).Centre());
}

::testing::AssertionResult UserFlow::ChooseFromMenu(int node, const QStringList& entries, const QString& caption) {
  // Button 3 opens the context menu; a failed click is returned with its own message.
  if (auto clicked = Click(node, 3); !clicked) return clicked;
  if (auto shown = See("the context menu", [](const ProgramScreen& s) { return s.Menu() >= 0; }); !shown) return shown;
  const int menu = screen_.Menu();
  // The whole entry list, keys included, is compared before choosing, so a changed menu fails even
  // when caption is among its entries.
  if (screen_.MenuEntries(menu) != entries)
    return ::testing::AssertionFailure() << "the menu shows \""
                                         << screen_.MenuEntries(menu).join("\", \"").toStdString() << "\" instead of \""
                                         << entries.join("\", \"").toStdString() << "\"";
  const int entry = screen_.MenuEntry(menu, caption);
  // An entry without the enabled state fails the step instead of being clicked.
  if (entry < 0 || !screen_.At(entry).Has("enabled"))
    return ::testing::AssertionFailure() << "the menu's entry " << caption.toStdString() << " cannot be chosen";
  if (auto clicked = Click(entry); !clicked) return clicked;
  // Waits until the menu has gone, so the next step does not act while it still covers the window.
  return See("the menu closed", [](const ProgramScreen& s) { return s.Menu() < 0; });
}

::testing::AssertionResult UserFlow::Answer(const QString& text, const QString& button) {
  // Waiting for the button rather than only the message makes sure it is there to click; while no
  // box matches, Message gives -1 and DialogButton passes it on.
  if (auto shown = See("the message \"" + text + "\"",
                       [&](const ProgramScreen& s) { return s.DialogButton(s.Message(text), button) >= 0; });
      !shown)
    return shown;
  // screen_ now holds the snapshot in which the button was found, so the index is current.
  if (auto clicked = Click(screen_.DialogButton(screen_.Message(text), button)); !clicked) return clicked;
  return See("the message \"" + text + "\" closed", [&](const ProgramScreen& s) { return s.Message(text) < 0; });
}

::testing::AssertionResult UserFlow::EnterName(const QString& title, const QString& name) {
  // box is evaluated again for each snapshot, since the input box's index differs from one
  // snapshot to the next.
  const auto box = [&](const ProgramScreen& s) { return s.Window(title); };
  // The box must also be active, so the keys typed next go to it rather than to the window
  // beneath.
  if (auto shown = See("the input box " + title,
                       [&](const ProgramScreen& s) { return s.Field(box(s)) >= 0 && s.At(box(s)).Has("active"); });
      !shown)
    return shown;
  // Whatever it proposes is replaced.
  if (auto typed = Keys({"ctrl+a"}); !typed) return typed;
  if (auto typed = user_->Type(name); !typed) return typed;
  // Seeing the typed text in the field before Return confirms that every key arrived, the é
  // included.
  if (auto shown =
          See("\"" + name + "\" typed into " + title,
              [&](const ProgramScreen& s) { return s.Field(box(s)) >= 0 && s.At(s.Field(box(s))).text == name; });
      !shown)
    return shown;
  if (auto pressed = Keys({"Return"}); !pressed) return pressed;
  return See("the input box " + title + " closed", [&](const ProgramScreen& s) { return box(s) < 0; });
}

::testing::AssertionResult UserFlow::ConnectWithLoginWindow(const QString& site) {
  const auto combo = [](const ProgramScreen& s) {
    return s.Snapshot().Find("combo box", std::nullopt, s.LoginWindow());
  };
  // The transfer window must be present too, because the steps after Connect read its status and
  // views.
  if (auto shown = See(
          "the login window",
          [&](const ProgramScreen& s) { return s.LoginWindow() >= 0 && combo(s) >= 0 && s.TransferWindow() >= 0; },
          kStartMs);
      !shown)
    return shown;
  // The combo box's name is the site it shows; when that is already site, nothing needs choosing.
  if (screen_.At(combo(screen_)).name != site) {
    if (auto clicked = Click(combo(screen_)); !clicked) return clicked;
    // The drop-down list opens, showing the sites.
    const auto entry = [&](const ProgramScreen& s) {
      // List items are searched only while the combo box is expanded, so an item is clicked only
      // once the drop-down is open.
      return s.At(combo(s)).Has("expanded") ? s.Snapshot().Find("list item", site, combo(s)) : -1;
    };
    if (auto shown =
            See("the site " + site + " in the drop-down list", [&](const ProgramScreen& s) { return entry(s) >= 0; });
        !shown)
      return shown;
    if (auto clicked = Click(entry(screen_)); !clicked) return clicked;
    if (auto shown =
            See("the site " + site + " chosen", [&](const ProgramScreen& s) { return s.At(combo(s)).name == site; });
        !shown)
      return shown;
  }
  if (auto clicked = Click(screen_.DialogButton(screen_.LoginWindow(), "Connect")); !clicked) return clicked;
  // The views are emptied when the connection starts and filled when "/" is listed.
  if (auto shown = See("the server's folders and files",
                       [](const ProgramScreen& s) {
                         // All three must hold at once: the status, a filled tree and a filled
                         // list.
                         return s.Status() == "Connected" && !s.Items(s.RemoteTree()).isEmpty() &&
                                !s.Names(s.RemoteList()).isEmpty();
                       });
      !shown)
    return shown;
  // The user brings the login window to the front by its title bar, and closes it.
  const QRect login = screen_.At(screen_.LoginWindow()).box;
  // A point 8 pixels above the window's reported top is taken to lie on its title bar.
  if (auto clicked = user_->Click(QPoint(login.center().x(), login.top() - 8)); !clicked) return clicked;
  if (auto shown =
          See("the login window in front",
              [](const ProgramScreen& s) { return s.LoginWindow() >= 0 && s.At(s.LoginWindow()).Has("active"); });
      !shown)
    return shown;
  // Alt+F4 closes the active window, which the previous See made sure is the login window.
  if (auto pressed = Keys({"alt+F4"}); !pressed) return pressed;
  // Success needs the login window gone while the transfer window stays.
  return See("the login window closed",
             [](const ProgramScreen& s) { return s.LoginWindow() < 0 && s.TransferWindow() >= 0; });
}

::testing::AssertionResult UserFlow::OpenRemoteFolder(const QString& folder, const QStringList& files) {
  // Both sides are sorted before comparing, so the order the list shows does not matter; an empty
  // files waits for an empty list.
  if (auto clicked = Click(screen_.Item(screen_.RemoteTree(), folder)); !clicked) return clicked;
  return See("the files of " + folder, [&](const ProgramScreen& s) {
    QStringList names = s.Names(s.RemoteList());
    QStringList wanted = files;
    names.sort();
    wanted.sort();
    return names == wanted;
  });
}
