#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

class b2Fixture;

namespace plat {

class RigidBody;

// An axis-aligned rectangle in world units: (x, y) is the bottom-left corner.
struct WorldRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
  Vec2 Centre() const { return {x + w / 2, y + h / 2}; }
};

// The outline of a collider in its object's local units (offset included).
struct ColliderOutline {
  enum class Kind { Circle, Polygon, Edge };
  Kind kind = Kind::Polygon;
  std::vector<Vec2> points;  // polygon corners or edge points
  Vec2 centre;               // circle
  float radius = 0;          // circle
  bool loop = false;         // edge: closed
};

// Base of the 2D shapes. A collider belongs to the nearest RigidBody on its
// object or a parent; without one it is part of the world's static geometry.
// The object's world scale applies to the shape (by absolute value).
//
// Switching the component off (SetEnabled(false)) or making its object
// inactive removes the shape: no contacts, not found by queries, and every
// trigger it was inside is left (OnTriggerLeave reaches both sides after the
// next physics step). Destroying the object removes it without further calls.
// A shape is re-synced when its object or a parent moves or changes layer, or
// when it is switched on; code that changes a built shape's fields at run
// time calls FieldsChanged() (scripts' writes do so themselves), and the
// change is picked up before the next step.
class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;

  template <class T> static void ReflectBase(ClassBuilder<T>& c) {
    c.Field("isTrigger", &Collider::isTrigger)
        .Field("offset", &Collider::offset)
        .Field("friction", &Collider::friction)
        .Field("bounciness", &Collider::bounciness)
        .Field("density", &Collider::density);
  }
  ~Collider() override;

  // The world-space bounds of the shape as authored (also while switched off).
  WorldRect WorldBounds() const;
  // The body this collider is a shape of; nullptr for static geometry.
  RigidBody* attachedBody() const { return attached_; }
  // True while the shape takes part in contacts and queries.
  bool simulated() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnFieldsChanged() override { FieldsChanged(); }
  void FieldsChanged();

  virtual ColliderOutline Outline() const = 0;

 protected:
  // The shape's own fields against those it was last built with, to notice
  // changes made at run time (checked every step, so kept cheap).
  virtual bool ShapeFieldsChanged() const = 0;
  virtual void RememberShapeFields() = 0;

 private:
  friend class PhysicsSystem;
  RigidBody* attached_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  bool registered_ = false;
  bool dirty_ = false;      // waiting for the next sync
  uint64_t physSeq_ = 0;    // registration order with the physics: the order of syncs
  bool wanted_ = false;     // enabled and active: should have fixtures
  bool built_ = false;      // a build was attempted for the current state
  bool warnedBad_ = false;  // the shape was logged as unusable
  int builtLayer_ = -1;
  uint64_t knownStamp_ = 0;
  // Placement relative to the body when built.
  Vec2 builtPos_, builtScale_;
  float builtAngle_ = 0;
  bool builtTrigger_ = false;
  Vec2 builtOffset_;
  float builtFriction_ = 0, builtBounciness_ = 0, builtDensity_ = 0;
};

class BoxCollider : public Collider {
 public:
  Vec2 size{1, 1};
  static void Reflect(ClassBuilder<BoxCollider>& c);
  ColliderOutline Outline() const override;

 protected:
  bool ShapeFieldsChanged() const override;
  void RememberShapeFields() override;

 private:
  Vec2 builtSize_;
};

class CircleCollider : public Collider {
 public:
  float radius = 0.5f;
  static void Reflect(ClassBuilder<CircleCollider>& c);
  ColliderOutline Outline() const override;

 protected:
  bool ShapeFieldsChanged() const override;
  void RememberShapeFields() override;

 private:
  float builtRadius_ = 0;
};

// Any simple polygon; concave or large ones are split into convex pieces.
class PolygonCollider : public Collider {
 public:
  std::vector<Vec2> points;
  static void Reflect(ClassBuilder<PolygonCollider>& c);
  ColliderOutline Outline() const override;

 protected:
  bool ShapeFieldsChanged() const override;
  void RememberShapeFields() override;

 private:
  std::vector<Vec2> builtPoints_;
};

// A line through `points` (closed when `loop`), solid from both sides: a
// floor may be listed in either direction.
class EdgeCollider : public Collider {
 public:
  std::vector<Vec2> points;
  bool loop = false;
  static void Reflect(ClassBuilder<EdgeCollider>& c);
  ColliderOutline Outline() const override;

 protected:
  bool ShapeFieldsChanged() const override;
  void RememberShapeFields() override;

 private:
  std::vector<Vec2> builtPoints_;
  bool builtLoop_ = false;
};

}  // namespace plat
