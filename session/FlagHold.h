#pragma once
// A flag raised for as long as a scope runs, however the scope ends.

namespace session {

class FlagHold {
 public:
  explicit FlagHold(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagHold() { flag_ = false; }
  FlagHold(const FlagHold&) = delete;
  FlagHold& operator=(const FlagHold&) = delete;

 private:
  bool& flag_;
};

}  // namespace session
