#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>
#include <string>

#include "platform/core/Math.h"

namespace plat {

class SceneObject;
class Collider;
struct ClassInfo;
class World;

// What a solid contact tells each of the two objects.
struct Contact {
  Collider* other = nullptr;          // the other object's collider
  SceneObject* otherObject = nullptr;
  std::string otherTag;
  Vec2 point;                         // a world point of the contact
  Vec2 normal;                        // points from the other object towards this one
};

// Base of everything attached to a scene object: the engine's own components
// (sprites, colliders, texts, ...) and the game's behaviours.
//
// The hooks are called by the engine on the main thread, in this order:
//  OnCreate   once, when the object is first active in the hierarchy after it
//             was created (for a scene: after every object of the file exists
//             and every field is bound, in file order)
//  OnEnable   each time the component becomes active and enabled
//  OnStart    once, before the component's first OnFrame
//  OnFrame    every frame while active and enabled (scaled time in Time)
//  OnDisable  each time it stops being active and enabled
//  OnDestroy  once, when its object is destroyed (only if OnCreate ran)
// Contact hooks are delivered after the physics step, so they may change the
// world freely (switch colliders off, move bodies, create objects).
class Component {
 public:
  virtual ~Component() = default;

  SceneObject* object() const { return owner_; }
  const ClassInfo* classInfo() const { return info_; }
  const std::string& className() const;

  bool enabled() const { return enabled_; }
  // Switching a component off sends OnDisable (and no further frame calls).
  void SetEnabled(bool on);
  // Active in the hierarchy, enabled, created and not being destroyed.
  bool isActiveAndEnabled() const { return enabledState_ && enabled_ && created_ && !destroying_ && OwnerActive(); }

  // Calls a registered operation of this component's class by name; logs one
  // line and does nothing when the class has no such operation.
  void CallOperation(const std::string& name, std::optional<int> arg = std::nullopt);

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnDestroy() {}
  virtual void OnContactStart(const Contact& contact) {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerLeave(Collider* other) {}
  // A pointer press (mouse or touch) landed on this object's collider.
  virtual void OnPointerPress() {}
  // The immediate-mode GUI pass of a rendered frame (after the UI); only
  // here may a component draw with the GUI drawing calls.
  virtual void OnGui() {}

  // Called after a script wrote one of the registered fields from outside
  // the class's own code (the engine's components pick the change up).
  virtual void OnFieldsChanged() {}

  // Called on a freshly made copy after its registered fields were copied, for
  // components whose state is more than their fields.
  virtual void OnCopied(const Component& original) {}

 private:
  friend class SceneObject;
  friend class World;
  friend class SceneLoader;
  template <class T> friend bool IsA(const Component* c);
  bool OwnerActive() const;
  SceneObject* owner_ = nullptr;
  const ClassInfo* info_ = nullptr;
  int classId_ = -1;      // info_->id, kept here for the type tests below
  uint64_t seq_ = 0;      // creation order in the world; 0 before registration
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledState_ = false;  // OnEnable sent and not yet matched by OnDisable
  bool destroying_ = false;
  size_t slot_ = size_t(-1);  // index in the world's component list
};

// Whether a component is a T. Every component of one registered class gives
// the same answer, so it is worked out once per class and then looked up:
// component queries never pay for a dynamic_cast per component.
namespace detail {
template <class T> std::vector<int8_t>& KnownClasses() {
  static std::vector<int8_t> known;  // by class id: -1 not yet known
  return known;
}
template <class T> [[gnu::noinline]] bool LearnClass(const Component* c, int id) {
  const bool is = dynamic_cast<const T*>(c) != nullptr;
  if (id < 0) return is;
  auto& known = KnownClasses<T>();
  if (size_t(id) >= known.size()) known.resize(size_t(id) + 1, -1);
  known[size_t(id)] = is;
  return is;
}
}  // namespace detail

template <class T> bool IsA(const Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return true;
  } else {
    const int id = c->classId_;
    const auto& known = detail::KnownClasses<T>();
    if (id >= 0 && size_t(id) < known.size() && known[size_t(id)] >= 0) return known[size_t(id)] != 0;
    return detail::LearnClass<T>(c, id);
  }
}

// The component as a T, or nullptr.
template <class T> T* As(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>)
    return IsA<T>(c) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

}  // namespace plat
