#pragma once
// An environment variable set, or unset, for as long as a scope runs; then
// back as it was, unset again if it was unset before.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

class ScopedEnv {
 public:
  // No value: the variable is unset meanwhile.
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Another value inside the scope; the one from before the scope still comes back at its end.
  void Set(const std::optional<std::string>& value) const {
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  const std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testsupport
