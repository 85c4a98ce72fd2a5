/*
 * Remembers what changed during the current fixed step so that a frame can be drawn part of the
 * way through it. BeginStep empties the lists, the first change of a placement or offset stores
 * its starting value, and a Blend writes in-between values into the live objects until it is
 * destroyed. All of this shares the one state `g`, whose step number is compared with the one kept
 * in each SceneObject.
 */
#include "platform/scene/StepMotion.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"

namespace plat {
namespace {

struct Moved {
  SceneObject* object;
  Vec3 pos, euler, scale;  // at the step's start
  Vec3 endPos, endEuler, endScale;  // saved while a blend stands
  // Set on re-parenting; a blend then leaves the object at its end placement.
  bool snap = false;
};

struct Offset {
  Vec2* value;
  Vec2 start, end;
};

struct State {
  bool tracking = false;
  uint64_t step = 0;
  std::vector<Moved> moved;
  std::vector<Offset> offsets;
  bool blending = false;
};
State g;

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Angles turn the short way round.
float LerpAngle(float a, float b, float t) {
  // From 350 to 10 the difference is -340, which becomes 20. Halfway gives 360, the same direction
  // as 0.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return a + d * t;
}

// Offsets wrap at whole texture sizes: 0.98 to 0.02 is a small step forward.
float LerpWrapped(float a, float b, float t) {
  float d = b - a;
  // For 0.98 to 0.02, d is -0.96 and rounds to -1, leaving 0.04. Halfway gives 1.0, which looks
  // the same as 0.
  d -= std::round(d);
  return a + d * t;
}

}  // namespace

void StepMotion::SetTracking(bool on) {
  g.tracking = on;
  g.moved.clear();
  g.offsets.clear();
}

bool StepMotion::tracking() { return g.tracking; }
uint64_t StepMotion::step() { return g.step; }
size_t StepMotion::movedCount() { return g.moved.size(); }
bool StepMotion::blending() { return g.blending; }

void StepMotion::BeginStep() {
  // Raising the number makes the mark in every object out of date at once, with no walk over the
  // objects.
  ++g.step;
  g.moved.clear();
  g.offsets.clear();
}

void StepMotion::RecordOffset(Vec2* value) {
  // During a blend the value is a drawn one and would be wrong as a starting value.
  if (!g.tracking || g.blending) return;
  for (const Offset& o : g.offsets)
    if (o.value == value) return;
  g.offsets.push_back({value, *value, {}});
}

void StepMotion::ForgetOffset(const Vec2* value) {
  std::erase_if(g.offsets, [value](const Offset& o) { return o.value == value; });
}

void StepMotion::Record(SceneObject* o) {
  // Marked even with tracking off, so that BeforeMove needs just one comparison for the rest of
  // the step.
  o->motionStep_ = g.step;
  if (!g.tracking) return;
  g.moved.push_back({o, o->localPos_, o->localEuler_, o->localScale_, {}, {}, {}, false});
}

void StepMotion::Snap(SceneObject* o) {
  for (Moved& m : g.moved)
    if (m.object == o) m.snap = true;
}

void StepMotion::Forget(SceneObject* o) {
  std::erase_if(g.moved, [o](const Moved& m) { return m.object == o; });
}

StepMotion::Blend::Blend(float alpha) {
  // At the step's end everything already stands where it is drawn.
  if (!g.tracking || g.blending || alpha >= 1 || (g.moved.empty() && g.offsets.empty())) return;
  alpha = std::max(alpha, 0.0f);
  // A second Blend made while this one stands does nothing, and its applied_ stays false, so it
  // restores nothing either.
  g.blending = applied_ = true;
  for (Moved& m : g.moved) {
    SceneObject* o = m.object;
    m.endPos = o->localPos_;
    m.endEuler = o->localEuler_;
    m.endScale = o->localScale_;
    // Skipped only after the end values are saved, since the destructor writes them back for every
    // entry, snapped or not.
    if (m.snap) continue;
    o->localPos_ = Lerp(m.pos, m.endPos, alpha);
    o->localEuler_ = {LerpAngle(m.euler.x, m.endEuler.x, alpha), LerpAngle(m.euler.y, m.endEuler.y, alpha),
                      LerpAngle(m.euler.z, m.endEuler.z, alpha)};
    o->localScale_ = Lerp(m.scale, m.endScale, alpha);
  }
  for (Offset& o : g.offsets) {
    o.end = *o.value;
    *o.value = {LerpWrapped(o.start.x, o.end.x, alpha), LerpWrapped(o.start.y, o.end.y, alpha)};
  }
}

StepMotion::Blend::~Blend() {
  if (!applied_) return;
  for (Moved& m : g.moved) {
    m.object->localPos_ = m.endPos;
    m.object->localEuler_ = m.endEuler;
    m.object->localScale_ = m.endScale;
  }
  for (Offset& o : g.offsets) *o.value = o.end;
  g.blending = false;
}

}  // namespace plat
