#pragma once
// A replaceable service such as the dialogs or the shell: the instance
// installed last, or a Default made on first use when none is installed.
// Callers hold a copy while they use it, so an instance replaced meanwhile
// (say, while one of its dialogs is open) lives until they are done.

#include <memory>
#include <utility>

namespace platform {

template <class Interface, class Default>
class Installed {
 public:
  static std::shared_ptr<Interface> Current() {
    if (!Slot()) Slot() = std::make_shared<Default>();
    return Slot();
  }
  // Installs next (nullptr: the Default again) and returns the previous instance.
  static std::shared_ptr<Interface> Set(std::shared_ptr<Interface> next) {
    return std::exchange(Slot(), std::move(next));
  }

 private:
  static std::shared_ptr<Interface>& Slot() {
    static std::shared_ptr<Interface> instance;
    return instance;
  }
};

}  // namespace platform
