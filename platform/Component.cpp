/*
 * Component base over QObject: the owner is the Qt parent, the name is the object name, and
 * destruction marks the whole owned tree first.
 */
#include "platform/Component.h"

TComponent::TComponent(QObject* AOwner) : QObject(AOwner) {}

TComponent::~TComponent() { Destroying(); }

std::string TComponent::Name() const { return objectName().toStdString(); }

void TComponent::SetName(const std::string& AName) { setObjectName(QString::fromStdString(AName)); }

void TComponent::Destroying() {
  if (FDestroying) return;
  FDestroying = true;
  for (QObject* child : children())
    if (auto* owned = dynamic_cast<TComponent*>(child)) owned->Destroying();
}
