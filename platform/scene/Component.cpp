/*
 * Gives a component its class name, its enabled switch and its calls by name, reading the class
 * facts through info_, which may be null.
 */
#include "platform/scene/Component.h"

#include "platform/core/Log.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

const std::string& Component::className() const {
  static const std::string unknown = "Component";
  return info_ ? info_->name : unknown;
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // Stored before the world is told, so ComponentStateChanged finds the new value in place.
  enabled_ = on;
  if (owner_ && owner_->world()) owner_->world()->ComponentStateChanged(this);
}

bool Component::OwnerActive() const { return owner_ && owner_->activeInHierarchy(); }

void Component::CallOperation(const std::string& name, std::optional<int> arg) {
  const OpInfo* op = info_ ? info_->FindOp(name) : nullptr;
  if (!op) {
    Log::Write("No operation " + name + " on " + className());
    return;
  }
  // An operation without a parameter ignores the 0 that stands in for a missing argument.
  op->call(this, arg.value_or(0));
}

}  // namespace plat
