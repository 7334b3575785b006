#pragma once
// The component base class: an owner that destroys what it owns, a name, and a
// being-destroyed state that the destruction steps of every class can see.

#include <QObject>

#include <functional>
#include <string>

// The plain notification event of components: only the sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TComponent : public QObject {
 public:
  // The owner becomes the parent: owned components are destroyed with it.
  explicit TComponent(QObject* AOwner);
  ~TComponent() override;

  QObject* Owner() const { return parent(); }
  std::string Name() const;
  void SetName(const std::string& AName);

  // True from the first destructor step on.
  bool IsDestroying() const { return FDestroying; }

 protected:
  // Marks this component, and every component it owns, as being destroyed.
  // C++ runs the most derived destructor first, so each component class that
  // has destructor steps calls this as its first statement; repeated calls by
  // the base classes' destructors change nothing.
  void Destroying();

 private:
  bool FDestroying = false;
};
