#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

using namespace physics_internal;

namespace {

// Smallest usable polygon: Box2D asserts on slivers it cannot take a centroid of.
constexpr float kMinArea = 1e-5f;

Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// True also when either side is not a number, so a shape built from a bad
// placement is rebuilt once the placement is usable again.
bool Differs(float a, float b, float tolerance) { return !(std::fabs(a - b) <= tolerance); }

// Vertices with ghost neighbours continuing the first and last segment, so
// an open chain has no catch at its ends.
void AddChain(b2Body* body, b2FixtureDef& def, const std::vector<b2Vec2>& pts, bool loop,
              std::vector<b2Fixture*>& out) {
  b2ChainShape chain;
  if (loop) {
    chain.CreateLoop(pts.data(), int32(pts.size()));
  } else {
    size_t n = pts.size();
    b2Vec2 prev = pts[0] + (pts[0] - pts[1]);
    b2Vec2 next = pts[n - 1] + (pts[n - 1] - pts[n - 2]);
    chain.CreateChain(pts.data(), int32(n), prev, next);
  }
  def.shape = &chain;
  out.push_back(body->CreateFixture(&def));
}

}  // namespace

// Shape sync: colliders registered, marked when their object moves or they
// change, and their fixtures rebuilt only when what they were built from differs.

void PhysicsSystem::AddCollider(Collider* c) {
  if (!world_) return;
  if (!c->registered_) {
    // A new collider may sit where a forgotten one was: compact first.
    CompactColliders();
    colliders_.push_back(c);
    c->registered_ = true;
    ++c->object()->physicsShapes_;
    c->physSeq_ = nextColliderSeq_++;
  }
  c->wanted_ = true;
  c->built_ = false;  // shapes are made at the next step or query
  MarkDirty(c);
}

void PhysicsSystem::MarkDirty(Collider* c) {
  if (c->dirty_ || !c->registered_) return;
  c->dirty_ = true;
  dirty_.push_back(c);
}

void PhysicsSystem::DisableCollider(Collider* c) {
  if (!world_) return;
  c->wanted_ = false;
  c->built_ = false;
  DestroyFixtures(*c, false);
  // A destroyed collider's pairs end without calls: nothing may name it later.
  if (c->object()->destroyed()) Purge(c);
}

void PhysicsSystem::ForgetCollider(Collider* c) {
  if (!world_) return;
  DestroyFixtures(*c, false);
  Purge(c);
  // Dropped from colliders_ and dirty_ at the next compaction, in one pass.
  if (c->registered_) {
    forgotten_.insert(c);
    --c->object()->physicsShapes_;
  }
  c->dirty_ = false;
  c->registered_ = false;
  c->attached_ = nullptr;
}

void PhysicsSystem::DestroyFixtures(Collider& c, bool rebuilding) {
  if (c.fixtures_.empty()) return;
  StaticShapesChanged();
  bool was = rebuilding_;
  rebuilding_ = rebuilding;
  bool gone = !rebuilding && c.object()->destroyed();
  for (b2Fixture* f : c.fixtures_) {
    if (gone && f->GetBody() == static_) {
      // Nothing may reach the collider through it until it is swept.
      f->GetUserData().pointer = 0;
      doomedStatic_.push_back(f);
    } else {
      f->GetBody()->DestroyFixture(f);
    }
  }
  c.fixtures_.clear();
  rebuilding_ = was;
  // Removing a fixture resets the body's mass from density.
  if (c.attached_) ApplyMass(*c.attached_);
}

RigidBody* PhysicsSystem::OwnerOf(const Collider& c) const {
  for (SceneObject* o = c.object(); o; o = o->parent())
    if (auto* rb = o->Get<RigidBody>()) return rb;
  return nullptr;
}

void PhysicsSystem::RelativePose(const Collider& c, const RigidBody* owner, Vec2& pos, float& angle,
                                 Vec2& scale) const {
  SceneObject* o = c.object();
  Vec3 wp = o->position();
  Vec3 ws = o->worldScale();
  float wa = o->euler().z;
  scale = {ws.x, ws.y};
  if (!owner) {
    pos = {wp.x, wp.y};
    angle = wa;
    return;
  }
  SceneObject* bo = owner->object();
  Vec3 bp = bo->position();
  float ba = bo->euler().z;
  pos = Rotate({wp.x - bp.x, wp.y - bp.y}, -ba);
  angle = wa - ba;
}

void PhysicsSystem::CompactColliders() {
  if (forgotten_.empty()) return;
  auto gone = [this](Collider* c) { return forgotten_.count(c) > 0; };
  std::erase_if(colliders_, gone);
  std::erase_if(dirty_, gone);
  forgotten_.clear();
}

void PhysicsSystem::SweepStatic() {
  if (doomedStatic_.empty()) return;
  StaticShapesChanged();
  // Box2D finds a fixture to destroy by walking its body's list, so removing
  // a map's thousands one by one is quadratic; past a few the whole body goes
  // and what still lives on it is rebuilt on a new one.
  constexpr size_t kOneByOne = 64;
  bool was = rebuilding_;
  rebuilding_ = true;  // pairs of rebuilt survivors carry on
  if (doomedStatic_.size() <= kOneByOne) {
    for (b2Fixture* f : doomedStatic_) static_->DestroyFixture(f);
  } else {
    CompactColliders();
    for (Collider* c : colliders_)
      if (!c->fixtures_.empty() && c->fixtures_.front()->GetBody() == static_) {
        c->fixtures_.clear();
        c->built_ = false;
        MarkDirty(c);  // built again on the new body by this sync
      }
    world_->DestroyBody(static_);
    b2BodyDef bd;
    static_ = world_->CreateBody(&bd);
  }
  rebuilding_ = was;
  doomedStatic_.clear();
}

void PhysicsSystem::Sync() {
  if (!world_) return;
  SweepStatic();
  CompactColliders();
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
  if (structureDirty_) {
    // A body appeared or went: colliders may belong to another one now.
    structureDirty_ = false;
    for (Collider* c : colliders_)
      if (c->built_ && OwnerOf(*c) != c->attached_) {
        c->built_ = false;
        MarkDirty(c);
      }
  }
  // Only the colliders under objects that moved (or changed layer) since the
  // last sync are looked at; a frame does not visit the level's geometry.
  if (World* w = World::Current()) {
    w->TakeMoved(moved_);
    for (SceneObject* o : moved_) MarkMoved(o);
    moved_.clear();
  }
  if (dirty_.empty()) return;
  // In registration order, as a sync over every collider would go.
  dirtyBatch_.swap(dirty_);
  dirty_.clear();
  std::sort(dirtyBatch_.begin(), dirtyBatch_.end(), [](Collider* a, Collider* b) { return a->physSeq_ < b->physSeq_; });
  for (Collider* c : dirtyBatch_) c->dirty_ = false;
  for (size_t i = 0; i < dirtyBatch_.size(); ++i) {
    Collider* c = dirtyBatch_[i];
    if (c) SyncCollider(*c);
  }
  dirtyBatch_.clear();
}

void PhysicsSystem::MarkMoved(SceneObject* o) {
  if (o->destroyed()) return;
  if (o->physicsShapes_ > 0)
    for (auto& comp : o->components())
      if (auto* c = As<Collider>(comp.get())) MarkDirty(c);
  for (SceneObject* ch : o->children()) MarkMoved(ch);
}

void PhysicsSystem::SyncCollider(Collider& c) {
  if (!c.wanted_ || c.object()->destroyed()) return;
  bool rebuild = !c.built_;
  uint64_t stamp = c.object()->placementStamp();
  if (!rebuild && stamp != c.knownStamp_) {
    c.knownStamp_ = stamp;
    RigidBody* owner = OwnerOf(c);
    if (owner != c.attached_) {
      rebuild = true;
    } else {
      Vec2 pos, scale;
      float angle;
      RelativePose(c, owner, pos, angle, scale);
      rebuild = Differs(pos.x, c.builtPos_.x, 1e-4f) || Differs(pos.y, c.builtPos_.y, 1e-4f) ||
                Differs(angle, c.builtAngle_, 1e-3f) || Differs(scale.x, c.builtScale_.x, 1e-5f) ||
                Differs(scale.y, c.builtScale_.y, 1e-5f);
    }
  }
  // != on floats: a field set to NaN compares unequal and rebuilds every
  // step, which the shape checks then refuse with a single log line.
  if (!rebuild)
    rebuild = c.isTrigger != c.builtTrigger_ || c.offset != c.builtOffset_ || c.friction != c.builtFriction_ ||
              c.bounciness != c.builtBounciness_ || c.density != c.builtDensity_ || c.ShapeFieldsChanged();
  if (rebuild) {
    Rebuild(c);
    return;
  }
  int layer = c.object()->layer();
  if (layer != c.builtLayer_) {
    c.builtLayer_ = layer;
    b2Filter filter;
    filter.categoryBits = CategoryOf(layer);
    filter.maskBits = filter.categoryBits ? masks_[layer] : 0;
    for (b2Fixture* f : c.fixtures_) f->SetFilterData(filter);
    StaticShapesChanged();
  }
}

void PhysicsSystem::Rebuild(Collider& c) {
  StaticShapesChanged();
  DestroyFixtures(c, true);
  SceneObject* o = c.object();
  RigidBody* owner = OwnerOf(c);
  c.built_ = true;
  c.knownStamp_ = o->placementStamp();
  c.attached_ = owner;
  c.builtTrigger_ = c.isTrigger;
  c.builtOffset_ = c.offset;
  c.builtFriction_ = c.friction;
  c.builtBounciness_ = c.bounciness;
  c.builtDensity_ = c.density;
  c.RememberShapeFields();
  c.builtLayer_ = o->layer();
  RelativePose(c, owner, c.builtPos_, c.builtAngle_, c.builtScale_);
  b2Body* body = owner ? EnsureBody(owner) : static_;
  if (!body) return;

  // Shape points go through the object's placement to the world, then into
  // the body's frame (Box2D bodies carry no scale).
  Vec2 bodyPos;
  float bodyAngle = 0;
  if (owner) {
    Vec3 bp = owner->object()->position();
    bodyPos = {bp.x, bp.y};
    bodyAngle = owner->object()->euler().z;
  }
  auto toBody = [&](Vec2 local) {
    Vec3 w = o->TransformPoint({local.x, local.y, 0});
    return owner ? Rotate(Vec2(w.x, w.y) - bodyPos, -bodyAngle) : Vec2(w.x, w.y);
  };

  b2FixtureDef def;
  def.friction = NonNegative(c.friction);
  def.restitution = NonNegative(c.bounciness);
  def.density = NonNegative(c.density);
  def.isSensor = c.isTrigger;
  def.filter.categoryBits = CategoryOf(c.builtLayer_);
  def.filter.maskBits = def.filter.categoryBits ? masks_[c.builtLayer_] : 0;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);

  std::string problem;
  ColliderOutline ol = c.Outline();
  switch (ol.kind) {
    case ColliderOutline::Kind::Circle: {
      Vec3 s = o->worldScale();
      float r = ol.radius * std::max(std::fabs(s.x), std::fabs(s.y));
      Vec2 centre = toBody(ol.centre);
      if (!Finite(r) || r <= 0 || !Finite(centre)) {
        problem = "its radius is not a positive number";
        break;
      }
      b2CircleShape circle;
      circle.m_p = B2(centre);
      circle.m_radius = r;
      def.shape = &circle;
      c.fixtures_.push_back(body->CreateFixture(&def));
      break;
    }
    case ColliderOutline::Kind::Polygon: {
      std::vector<Vec2> pts;
      for (Vec2 p : ol.points) pts.push_back(toBody(p));
      if (!std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return Finite(p); })) {
        problem = "its points are not finite numbers";
        break;
      }
      pts = geom::DropCollinear(geom::Weld(pts, b2_linearSlop, true), b2_linearSlop * 0.5f);
      if (pts.size() < 3 || geom::SignedArea(geom::ConvexHull(pts)) < kMinArea) {
        problem = "its outline has no area";
        break;
      }
      std::vector<std::vector<Vec2>> pieces;
      if (!geom::Decompose(pts, b2_maxPolygonVertices, pieces)) {
        WarnShape(c, "it is not a simple polygon, so the hull of its points stands in");
        pieces.clear();
        geom::Decompose(geom::ConvexHull(pts), b2_maxPolygonVertices, pieces);
      }
      for (auto& piece : pieces) {
        std::vector<Vec2> hull = geom::ConvexHull(piece);
        bool ok = hull.size() >= 3 && geom::SignedArea(hull) >= kMinArea;
        for (size_t i = 0; ok && i < hull.size(); ++i) {
          Vec2 d = hull[(i + 1) % hull.size()] - hull[i];
          ok = d.x * d.x + d.y * d.y > b2_linearSlop * b2_linearSlop;
        }
        if (!ok) continue;  // a sliver of the split; the rest holds the shape
        std::vector<b2Vec2> v;
        for (Vec2 p : hull) v.push_back(B2(p));
        b2PolygonShape poly;
        poly.Set(v.data(), int32(v.size()));
        def.shape = &poly;
        c.fixtures_.push_back(body->CreateFixture(&def));
      }
      if (c.fixtures_.empty()) problem = "its outline has no usable area";
      break;
    }
    case ColliderOutline::Kind::Edge: {
      std::vector<Vec2> pts;
      for (Vec2 p : ol.points) pts.push_back(toBody(p));
      if (!std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return Finite(p); })) {
        problem = "its points are not finite numbers";
        break;
      }
      // Box2D asserts on chain points closer than its slop.
      pts = geom::Weld(pts, 2 * b2_linearSlop, ol.loop);
      bool loop = ol.loop && pts.size() >= 3;
      if (pts.size() < 2) {
        problem = "it needs two points apart";
        break;
      }
      // Chains are solid on one side only: the same line listed both ways is
      // solid on both, and stays smooth over its inner corners.
      std::vector<b2Vec2> fwd, back;
      for (Vec2 p : pts) fwd.push_back(B2(p));
      back.assign(fwd.rbegin(), fwd.rend());
      AddChain(body, def, fwd, loop, c.fixtures_);
      AddChain(body, def, back, loop, c.fixtures_);
      break;
    }
  }
  if (!problem.empty()) WarnShape(c, "it has no shape: " + problem);
  if (owner) ApplyMass(*owner);
}

}  // namespace plat
