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

class XConnection;

class UserInput {
 public:
  // x: a connection to the same display, to see the drag picture that
  // follows the pointer.
  UserInput(QProcessEnvironment environment, XConnection& x) : environment_(std::move(environment)), x_(x) {}

  // Left click (or another button) at a point of the screen, while holding
  // a key ("ctrl") if one is given.
  ::testing::AssertionResult Click(QPoint at, int button = 1, const QString& holding = {});
  ::testing::AssertionResult DoubleClick(QPoint at);
  // Presses the left button at from, moves the pointer to to, and lets go
  // there: what dragging an item looks like. A program that lags behind sees
  // only the last of the moves it has not handled yet, so the pointer moves on
  // until the drag's picture shows, and is let go only once that picture
  // has followed it onto the target.
  ::testing::AssertionResult Drag(QPoint from, QPoint to);
  // Presses keys, each given as xdotool names them ("F2", "Return", "alt+F4").
  ::testing::AssertionResult Keys(const QStringList& keys);
  // Types the text character by character.
  ::testing::AssertionResult Type(const QString& text);

 private:
  ::testing::AssertionResult Run(const QStringList& arguments);

  QProcessEnvironment environment_;
  XConnection& x_;
};

}  // namespace peers
