#pragma once
// A user's session with the real program, for the flows' tests: a desktop of
// its own (Xvfb, openbox, the session and accessibility buses), the program
// started without arguments under valgrind's memcheck, the mouse and keys of
// a person, and what the windows show, read through AT-SPI. A memcheck error
// fails the test. Each test leaves its screenshots, the protocol log as the
// window showed it, the program's output and memcheck's report (memcheck.xml)
// in its output folder, build/tests/e2e/flows/<test name>/.

#include <gtest/gtest.h>

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/e2e/ProgramScreen.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/Desktop.h"
#include "tests/support/UserInput.h"
#include "tests/support/XWindows.h"

class UserFlow : public ::testing::Test {
 protected:
  // How long a step may take to show before the test gives up: the program
  // runs under memcheck, many times slower than on its own.
  static constexpr int kStepMs = 30000;
  static constexpr int kStartMs = 120000;

  void SetUp() override;
  void TearDown() override;

  // A path below the program's drive C: ("downloads/readme.txt").
  QString LocalPath(const QString& relative) const;
  // A path in the test's folder, outside the program's drive.
  QString TestPath(const QString& relative) const;
  // Where a file moved to the desktop's trash lies.
  QString TrashPath(const QString& name) const { return TestPath("data/Trash/files/" + name); }
  QString ProfileFile() const;
  // Adds a site to the program's profile file with kavo-site, as scripts/run
  // does, with kavo-site's further options; the site is then the one the
  // login window shows first.
  ::testing::AssertionResult AddSite(const QString& name, std::uint16_t port, const QString& user,
                                     const QString& password, const QStringList& options = {});
  // Starts the program without arguments, under memcheck.
  ::testing::AssertionResult Launch();
  // The program's exit status once it has ended by itself; -1 when it has
  // not ended in time or not normally.
  int ExitStatus();

  // Reads the windows until what shows satisfies done (what: for the
  // failure message); the screen read last is Screen().
  ::testing::AssertionResult See(const QString& what, const std::function<bool(const ProgramScreen&)>& done,
                                 int timeoutMs = kStepMs);
  const ProgramScreen& Screen() const { return screen_; }
  // Waits until the protocol log has shown no new line for a second: a
  // request that ends may start another (a folder listed anew after a
  // rename), and a click meanwhile would find the window busy.
  ::testing::AssertionResult WaitUntilSettled();
  // Saves a screenshot in the output folder as name.png.
  void Screenshot(const QString& name);

  // The user's hands. Nodes are those of Screen().
  ::testing::AssertionResult Click(int node, int button = 1);
  // A click while holding a key ("ctrl"), to select more than one item.
  ::testing::AssertionResult ClickHolding(const QString& key, int node);
  ::testing::AssertionResult DoubleClick(QPoint at);
  ::testing::AssertionResult Keys(const QStringList& keys);
  // Drags the item onto the view. The press selects an item not yet
  // selected (a click on the same item just before would make it a double click).
  ::testing::AssertionResult Drag(int from, int to);

  // Right-clicks the node, checks that the menu shows entries (their
  // captions with keys, in order), and clicks the entry caption.
  ::testing::AssertionResult ChooseFromMenu(int node, const QStringList& entries, const QString& caption);
  // Waits for the message box or question with exactly this text and clicks
  // its button ("OK", "Yes", "No"); it must then go.
  ::testing::AssertionResult Answer(const QString& text, const QString& button);
  // Waits for the input box titled title, types name over its text, sees it
  // there, and presses Enter; the box must then go.
  ::testing::AssertionResult EnterName(const QString& title, const QString& name);
  // In the login window: chooses the site, presses Connect, waits for the
  // listing of "/" (which must hold files), and closes the login window.
  ::testing::AssertionResult ConnectWithLoginWindow(const QString& site);
  // Selects a folder of the remote tree by clicking it and waits for its
  // files (names, in any order) in the remote list.
  ::testing::AssertionResult OpenRemoteFolder(const QString& folder, const QStringList& files);

 private:
  void ExpectMemcheckClean();

  QTemporaryDir dir_;
  QString output_;
  peers::Desktop desktop_;
  std::unique_ptr<peers::XConnection> x_;
  std::unique_ptr<peers::UserInput> user_;
  peers::AccessibilityReader reader_;
  QProcess program_;
  ProgramScreen screen_;
};
