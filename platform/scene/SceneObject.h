#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/StepMotion.h"

namespace plat {

class World;
struct ClassInfo;

// An object of a scene: a name, a tag, a layer, an active flag, a placement in
// a transform hierarchy and a list of components. Objects are owned by their
// World; destroying one is deferred to the end of the frame.
//
// Placement is 2D with depth: rotation composes about z (x and y angles are
// carried along), scale applies per axis before the rotation.
class SceneObject {
 public:
  SceneObject(World* world, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) {
    name_ = std::move(n);
    ++hierarchyVersion_;
  }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t);
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l);

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date as this object or a parent is switched or re-parented.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Showing or hiding sends OnEnable / OnDisable (and OnCreate the first time)
  // to the components whose state changes, parents before children.
  void SetActive(bool active);

  Vec3 localPosition() const { return localPos_; }
  // Writing the value an object already has is no move (an animation holding
  // a pose writes it every step): colliders and drawing stay as they are.
  void SetLocalPosition(Vec3 p) {
    if (p == localPos_) return;
    BeforeMove();
    localPos_ = p;
    Touch();
  }
  Vec3 localEuler() const { return localEuler_; }
  void SetLocalEuler(Vec3 e) {
    if (e == localEuler_) return;
    BeforeMove();
    localEuler_ = e;
    Touch();
  }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    if (s == localScale_) return;
    BeforeMove();
    localScale_ = s;
    Touch();
  }

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec3 euler() const;
  void SetEuler(Vec3 world);
  Vec3 worldScale() const;
  // Local point of this object to world, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  // Bumped whenever this object's or a parent's placement changes.
  uint64_t placementStamp() const;

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // Re-parents; keepWorld keeps the world placement (local values recomputed).
  void SetParent(SceneObject* newParent, bool keepWorld = true);
  // A descendant by "a/b/c" path of names.
  SceneObject* FindChild(const std::string& path) const;
  // Bumped whenever any object is renamed, re-parented, gains or loses a child
  // or is destroyed: a path looked up under an unchanged version still finds
  // the same object, so lookups may be cached against it.
  static uint64_t hierarchyVersion() { return hierarchyVersion_; }
  static void HierarchyChanged() { ++hierarchyVersion_; }
  // "Root/child/grandchild".
  std::string Path() const;
  SceneObject* Root();

  // Components.
  template <class T> T* Get() const {
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T> T* GetInChildren() const {
    if (auto* t = Get<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->GetInChildren<T>()) return t;
    return nullptr;
  }
  // Adds a component; on a live object its OnCreate/OnEnable run at once.
  template <class T> T* Add() { return static_cast<T*>(AddByClass(ClassOf<T>())); }
  Component* AddByClass(const ClassInfo& info);
  Component* GetByClassName(const std::string& cls) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component of this object whose class
  // has it; logs one line when none has it.
  void CallOperation(const std::string& op, std::optional<int> arg = std::nullopt);

  // Carried over when another scene is loaded (a root object; a child is made a root).
  void KeepAcrossLoads();
  bool keptAcrossLoads() const { return keep_; }
  bool destroyed() const { return destroying_; }
  World* world() const { return world_; }
  uint64_t id() const { return id_; }

 private:
  friend class World;
  friend class SceneLoader;
  friend class StepMotion;
  friend class PhysicsSystem;
  template <class T> static const ClassInfo& ClassOf();
  void Touch();
  // The first change of a step keeps the placement the step began with, for
  // drawing between steps (StepMotion).
  void BeforeMove() {
    if (motionStep_ != StepMotion::step()) StepMotion::Record(this);
  }
  // Works out activeInHierarchy for this object and its subtree again.
  void RefreshActiveInHierarchy();
  void ApplyParent(Vec3& p) const;  // this object's local frame -> its parent's frame

  static inline uint64_t hierarchyVersion_ = 0;
  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // activeSelf_ here and on every parent
  bool keep_ = false;
  bool destroying_ = false;
  bool live_ = false;  // lifecycle hooks run (false while a loader builds it)
  bool movedQueued_ = false;  // on the world's list of moved objects
  int physicsShapes_ = 0;     // colliders of this object the physics holds: a move re-syncs only those
  uint64_t id_ = 0;
  size_t slot_ = size_t(-1);  // index in the world's object list
  uint64_t stamp_ = 0;
  uint64_t motionStep_ = StepMotion::step();  // created in this step: drawn as it stands
  Vec3 localPos_;
  Vec3 localEuler_;
  Vec3 localScale_ = Vec3::One();
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace plat

#include "platform/scene/Registry.h"

template <class T> const plat::ClassInfo& plat::SceneObject::ClassOf() { return plat::Registry::Of<T>(); }
