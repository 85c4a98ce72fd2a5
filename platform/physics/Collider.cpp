/*
 * Passes a collider's life cycle on to the current physics system and describes each shape as an
 * outline in the object's local space. Enabling, field changes, disabling and destruction all do
 * nothing when there is no current system. Outline() is built afresh from the fields, offset
 * included, and WorldBounds() turns it into an axis-aligned world rectangle. ShapeFieldsChanged()
 * compares the fields with the copy RememberShapeFields() last took, so a changed shape keeps
 * reading as changed until that copy is taken again.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace plat {

PLAT_REGISTER(BoxCollider);
PLAT_REGISTER(CircleCollider);
PLAT_REGISTER(PolygonCollider);
PLAT_REGISTER(EdgeCollider);

Collider::~Collider() {
  if (registered_)
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ForgetCollider(this);
}

void Collider::OnEnable() {
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->AddCollider(this);
}

void Collider::FieldsChanged() {
  if (!registered_) return;
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->MarkDirty(this);
}

void Collider::OnDisable() {
  if (!registered_) return;
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->DisableCollider(this);
}

// Without fixtures the answer is no; with them, a collider that has no attached body still counts,
// while an attached one follows its body's enabled state.
bool Collider::simulated() const {
  if (fixtures_.empty()) return false;
  return !attached_ || attached_->isActiveAndEnabled();
}

WorldRect Collider::WorldBounds() const {
  SceneObject* o = object();
  if (!o) return {};
  ColliderOutline ol = Outline();
  if (ol.kind == ColliderOutline::Kind::Circle) {
    Vec3 c = o->TransformPoint({ol.centre.x, ol.centre.y, 0});
    // The larger axis scale wins and its sign is dropped: radius 0.5 under scale (2, -3) gives r =
    // 1.5, a square 3 wide.
    Vec3 s = o->worldScale();
    float r = std::fabs(ol.radius) * std::max(std::fabs(s.x), std::fabs(s.y));
    return {c.x - r, c.y - r, 2 * r, 2 * r};
  }
  // With no points the loop below would leave the infinities in place, so the result is an empty
  // rectangle at the object's position.
  if (ol.points.empty()) {
    Vec3 p = o->position();
    return {p.x, p.y, 0, 0};
  }
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  // Every point is transformed before taking the extremes, so rotation counts: a 1 by 1 box turned
  // 45 degrees gives bounds about 1.41 wide.
  for (Vec2 p : ol.points) {
    Vec3 w = o->TransformPoint({p.x, p.y, 0});
    minX = std::min(minX, w.x);
    minY = std::min(minY, w.y);
    maxX = std::max(maxX, w.x);
    maxY = std::max(maxY, w.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// ---- shapes ----

void BoxCollider::Reflect(ClassBuilder<BoxCollider>& c) { c.Inherit<Collider>().Field("size", &BoxCollider::size); }

ColliderOutline BoxCollider::Outline() const {
  ColliderOutline ol;
  float hx = size.x / 2, hy = size.y / 2;
  // Corners run in order around the box: size (2, 1) with offset (3, 0) gives (2, -0.5), (4,
  // -0.5), (4, 0.5), (2, 0.5).
  ol.points = {offset + Vec2(-hx, -hy), offset + Vec2(hx, -hy), offset + Vec2(hx, hy), offset + Vec2(-hx, hy)};
  return ol;
}

bool BoxCollider::ShapeFieldsChanged() const { return size != builtSize_; }
void BoxCollider::RememberShapeFields() { builtSize_ = size; }

void CircleCollider::Reflect(ClassBuilder<CircleCollider>& c) {
  c.Inherit<Collider>().Field("radius", &CircleCollider::radius);
}

ColliderOutline CircleCollider::Outline() const {
  ColliderOutline ol;
  ol.kind = ColliderOutline::Kind::Circle;
  ol.centre = offset;
  ol.radius = radius;
  return ol;
}

bool CircleCollider::ShapeFieldsChanged() const { return radius != builtRadius_; }
void CircleCollider::RememberShapeFields() { builtRadius_ = radius; }

void PolygonCollider::Reflect(ClassBuilder<PolygonCollider>& c) {
  c.Inherit<Collider>().Field("points", &PolygonCollider::points);
}

ColliderOutline PolygonCollider::Outline() const {
  ColliderOutline ol;
  for (Vec2 p : points) ol.points.push_back(p + offset);
  return ol;
}

bool PolygonCollider::ShapeFieldsChanged() const { return points != builtPoints_; }
void PolygonCollider::RememberShapeFields() { builtPoints_ = points; }

void EdgeCollider::Reflect(ClassBuilder<EdgeCollider>& c) {
  c.Inherit<Collider>().Field("points", &EdgeCollider::points).Field("loop", &EdgeCollider::loop);
}

ColliderOutline EdgeCollider::Outline() const {
  ColliderOutline ol;
  ol.kind = ColliderOutline::Kind::Edge;
  ol.loop = loop;
  for (Vec2 p : points) ol.points.push_back(p + offset);
  return ol;
}

// The offset is not compared here, though Outline() uses it; only loop and points count.
bool EdgeCollider::ShapeFieldsChanged() const { return loop != builtLoop_ || points != builtPoints_; }
void EdgeCollider::RememberShapeFields() {
  builtLoop_ = loop;
  builtPoints_ = points;
}

}  // namespace plat
