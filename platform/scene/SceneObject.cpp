/*
 * Keeps an object's place in the scene tree and the values derived from it: the cached active
 * flag, the change stamp and the shared hierarchy version. World placement is not cached; it is
 * worked out by walking the parents on each call. Setters of placement follow one order:
 * BeforeMove saves the step's starting values, the local fields are written, then Touch raises the
 * stamp and tells the world. Enable and disable hooks are left to World and run just for live
 * objects; before that, only the flags change.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace plat {
namespace {
// One counter serves all objects, so a later change anywhere gets a larger stamp than every
// earlier one. placementStamp relies on this.
uint64_t g_stampCounter = 0;

Vec3 Rotate(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
Vec3 Mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// A zero scale on an axis cannot be undone; the result there is 0 instead of infinity.
float SafeDiv(float a, float b) { return b == 0 ? 0 : a / b; }
}  // namespace

SceneObject::SceneObject(World* world, std::string name) : world_(world), name_(std::move(name)) { Touch(); }
SceneObject::~SceneObject() {
  // StepMotion holds raw pointers to objects changed in the current step. An older step number
  // means BeginStep has already dropped the entry, so the list search is skipped.
  if (motionStep_ == StepMotion::step()) StepMotion::Forget(this);
}

void SceneObject::RefreshActiveInHierarchy() {
  // Uses the parent's cached flag, so the parent must be refreshed first. The recursion goes
  // downwards for that reason.
  activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  for (SceneObject* c : children_) c->RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  // Worked out by hand because activeInHierarchy_ still holds the old answer, which the hooks
  // below depend on.
  bool nowActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (!live_ || destroying_ || !world_) {
    RefreshActiveInHierarchy();
    return;
  }
  if (!wasActive && nowActive) {
    // The flags must be fresh before the call: World::Activate checks activeInHierarchy after each
    // hook and stops when it is false.
    RefreshActiveInHierarchy();
    world_->Activate(this);
  }
  if (wasActive && !nowActive) {
    // Hooks must see the object as it was; flip back while notifying (the
    // cached state is still the old one).
    activeSelf_ = true;
    // World::Deactivate returns at once when activeSelf_ is false, so without the flip no
    // OnDisable would be sent.
    world_->Deactivate(this);
    activeSelf_ = false;
    RefreshActiveInHierarchy();
  }
  if (wasActive == nowActive) RefreshActiveInHierarchy();
}

void SceneObject::Touch() {
  stamp_ = ++g_stampCounter;
  if (live_ && world_) world_->NoteMoved(this);
}

void SceneObject::SetTag(std::string t) {
  tag_ = std::move(t);
  if (world_) world_->TagsChanged();
}

void SceneObject::SetLayer(int l) {
  if (l == layer_) return;
  layer_ = l;
  // A layer change goes on the moved list too, but the stamp stays, since the placement is the
  // same.
  if (live_ && world_) world_->NoteMoved(this);
}

uint64_t SceneObject::placementStamp() const {
  uint64_t s = 0;
  // The newest stamp on the way to the root counts: with 4 here and 9 on the parent the result is
  // 9, so moving a parent also invalidates what was cached for its children.
  for (const SceneObject* o = this; o; o = o->parent_) s = std::max(s, o->stamp_);
  return s;
}

// Scale, then rotation, then offset. With scale 2, a turn of 90 degrees and position (5, 0), the
// point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
void SceneObject::ApplyParent(Vec3& p) const {
  // p is in this object's local frame; bring it to the parent's frame.
  p = Rotate(Mul(p, localScale_), localEuler_.z) + localPos_;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  for (const SceneObject* o = this; o; o = o->parent_) o->ApplyParent(p);
  return p;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  // The recursion reaches the root first, then each level undoes ApplyParent backwards: subtract
  // the position, turn back, divide by the scale.
  Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = Rotate(p - localPos_, -localEuler_.z);
  return {SafeDiv(p.x, localScale_.x), SafeDiv(p.y, localScale_.y), SafeDiv(p.z, localScale_.z)};
}

// localPos_ is already in the parent's frame, so this object's own rotation and scale play no
// part.
Vec3 SceneObject::position() const { return parent_ ? parent_->TransformPoint(localPos_) : localPos_; }

void SceneObject::SetPosition(Vec3 world) {
  BeforeMove();
  localPos_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Touch();
}

Vec3 SceneObject::euler() const {
  Vec3 e = localEuler_;
  for (const SceneObject* o = parent_; o; o = o->parent_) e += o->localEuler_;
  return e;
}

void SceneObject::SetEuler(Vec3 world) {
  Vec3 parentEuler = parent_ ? parent_->euler() : Vec3();
  BeforeMove();
  // Angles add up along the parents, so a difference is enough: world 90 under a parent at 30
  // gives local 60.
  localEuler_ = world - parentEuler;
  Touch();
}

Vec3 SceneObject::worldScale() const {
  Vec3 s = localScale_;
  for (const SceneObject* o = parent_; o; o = o->parent_) s = Mul(s, o->localScale_);
  return s;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  bool wasActive = activeInHierarchy();
  BeforeMove();
  // BeforeMove comes first so that there is an entry to mark. The starting values belong to the
  // old parent's frame and must not be blended with the new ones.
  StepMotion::Snap(this);
  // Read before unlinking, because all three walk through parent_.
  Vec3 wp = position(), we = euler(), ws = worldScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (world_) {
    world_->RemoveRoot(this);
  }
  parent_ = newParent;
  ++hierarchyVersion_;
  if (parent_)
    parent_->children_.push_back(this);
  else if (world_)
    world_->AdoptRoot(this);
  if (keepWorld) {
    SetPosition(wp);
    SetEuler(we);
    Vec3 ps = parent_ ? parent_->worldScale() : Vec3::One();
    // World scale 6 under a parent scale of 2 gives local 3. The field is written directly;
    // BeforeMove above and Touch below cover the change.
    localScale_ = {SafeDiv(ws.x, ps.x), SafeDiv(ws.y, ps.y), SafeDiv(ws.z, ps.z)};
  }
  Touch();
  bool nowActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // No hooks are due here, but the flags of the whole subtree are still worked out again.
  if (!live_ || !world_ || destroying_ || wasActive == nowActive) {
    RefreshActiveInHierarchy();
    return;
  }
  if (nowActive) {
    RefreshActiveInHierarchy();
    world_->Activate(this);
  } else {
    SceneObject* np = parent_;
    parent_ = nullptr;  // notify as it was: active (the cached state still is)
    world_->Deactivate(this);
    parent_ = np;
    RefreshActiveInHierarchy();
  }
}

SceneObject* SceneObject::FindChild(const std::string& path) const {
  // An empty path means this object. It also ends the recursion for a trailing slash: "a/" finds
  // the child "a".
  if (path.empty()) return const_cast<SceneObject*>(this);
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (SceneObject* c : children_) {
    if (c->name_ != head || c->destroying_) continue;
    if (slash == std::string::npos) return c;
    // When the rest of the path fails under this child, the search goes on with the next sibling
    // of the same name.
    if (SceneObject* r = c->FindChild(path.substr(slash + 1))) return r;
  }
  return nullptr;
}

std::string SceneObject::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

SceneObject* SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

Component* SceneObject::AddByClass(const ClassInfo& info) {
  std::unique_ptr<Component> c = info.create();
  Component* raw = c.get();
  // Owner and class data are set before registration, which reads them to sort the component into
  // lists. Registration in turn comes before the state change, because OnStart is queued just for
  // a component that has its number.
  raw->owner_ = this;
  raw->info_ = &info;
  raw->classId_ = info.id;
  components_.push_back(std::move(c));
  if (live_ && world_) {
    world_->RegisterComponent(raw);
    world_->ComponentStateChanged(raw);
  }
  return raw;
}

Component* SceneObject::GetByClassName(const std::string& cls) const {
  for (auto& c : components_)
    if (c->info_ && c->info_->name == cls) return c.get();
  return nullptr;
}

void SceneObject::CallOperation(const std::string& op, std::optional<int> arg) {
  bool found = false;
  // Index loop: an operation may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    const OpInfo* info = c->info_ ? c->info_->FindOp(op) : nullptr;
    if (!info) continue;
    found = true;
    info->call(c, arg.value_or(0));
  }
  if (!found) Log::Write("No operation " + op + " on object " + name_);
}

void SceneObject::KeepAcrossLoads() {
  // A scene load looks at the keep flag of root objects alone, so a child has to become a root
  // first.
  if (parent_) SetParent(nullptr, true);
  keep_ = true;
}

}  // namespace plat
