#pragma once
// The mouse and keyboard of a person at an X display, through xdotool (the X
// server's test extension): the events reach the programs as a user's do,
// in the order sent.

#include <gtest/gtest.h>

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace peers {

class UserInput {
 public:
  explicit UserInput(QProcessEnvironment environment) : environment_(std::move(environment)) {}

  // Left click (or another button) at a point of the screen, while holding
  // a key ("ctrl") if one is given.
  ::testing::AssertionResult Click(QPoint at, int button = 1, const QString& holding = {});
  ::testing::AssertionResult DoubleClick(QPoint at);
  // Presses the left button at from, moves the pointer in steps to to, and
  // lets go there: what dragging an item looks like.
  ::testing::AssertionResult Drag(QPoint from, QPoint to);
  // Presses keys, each given as xdotool names them ("F2", "Return", "alt+F4").
  ::testing::AssertionResult Keys(const QStringList& keys);
  // Types the text character by character.
  ::testing::AssertionResult Type(const QString& text);

 private:
  ::testing::AssertionResult Run(const QStringList& arguments);

  QProcessEnvironment environment_;
};

}  // namespace peers
