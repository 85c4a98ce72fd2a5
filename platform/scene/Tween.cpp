/*
 * Runs timed changes of an object's world position, local scale or world Euler angles and then
 * calls a named operation. The static helpers build a request for one shared list; Start stores
 * the target's current value beside it, and Update advances the entries, writes eased values and
 * collects completions. Entries that finish, are replaced or lose their target are only marked
 * dead, and Update erases them after its pass. The list holds raw object pointers, so Forget has
 * to run before an object is freed.
 */
#include "platform/scene/Tween.h"

#include <algorithm>

#include "platform/scene/Motion.h"
#include "platform/scene/SceneObject.h"

namespace plat {

float ApplyEase(Ease e, float t) {
  t = Clamp01(t);
  if (e == Ease::Linear) return t;
  if (e == Ease::EaseOut) {
    const float u = 1 - t;
    return 1 - u * u * u;
  }
  // Ease-out bounce: three shrinking bounces before settling at 1.
  const float n = 7.5625f, d = 2.75f;
  // The pieces join without a jump because n equals d squared: at t = 1/d this one gives 1, and
  // the next starts at 0.25 + 0.75 = 1. At t = 1 the last gives 0.015625 + 0.984375 = 1.
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

Tweens& Tweens::Get() {
  static Tweens t;
  return t;
}

static Vec3 Current(const Tweens::Request& r) {
  switch (r.kind) {
    case Tweens::Kind::Move: return r.target->position();
    case Tweens::Kind::Scale: return r.target->localScale();
    case Tweens::Kind::Rotate: return r.target->euler();
  }
  return {};
}

static void Apply(const Tweens::Request& r, Vec3 v) {
  switch (r.kind) {
    case Tweens::Kind::Move: r.target->SetPosition(v); break;
    case Tweens::Kind::Scale: r.target->SetLocalScale(v); break;
    case Tweens::Kind::Rotate: r.target->SetEuler(v); break;
  }
}

// Also returns false for a null target. A replacement starts from where the object stands now, so
// changing the goal midway causes no jump.
bool Tweens::Start(const Request& r) {
  if (!r.target) return false;
  for (auto& t : running_) {
    if (t.dead || t.req.target != r.target || t.req.kind != r.kind) continue;
    const Request& o = t.req;
    // An exact match leaves the running tween's elapsed time alone, so a caller may repeat the
    // same request every frame without restarting it.
    if (o.to == r.to && o.seconds == r.seconds && o.ease == r.ease && o.completeTarget == r.completeTarget &&
        o.completeOp == r.completeOp)
      return false;
    t.dead = true;
  }
  running_.push_back({r, Current(r)});
  return true;
}

bool Tweens::MoveTo(SceneObject* t, Vec3 p, float s, Ease e, SceneObject* ct, const std::string& op) {
  return Get().Start({Kind::Move, t, p, s, e, ct, op});
}
bool Tweens::ScaleTo(SceneObject* t, Vec3 v, float s, Ease e, SceneObject* ct, const std::string& op) {
  // A pop-in under reduced motion: a cut to the end, its completion as ever.
  return Get().Start({Kind::Scale, t, v, Motion::Reduced() ? 0.0f : s, e, ct, op});
}
bool Tweens::RotateTo(SceneObject* t, Vec3 v, float s, Ease e, SceneObject* ct, const std::string& op) {
  return Get().Start({Kind::Rotate, t, v, s, e, ct, op});
}

bool Tweens::IsRunning(SceneObject* target, Kind kind) const {
  return std::any_of(running_.begin(), running_.end(),
                     [&](const Running& r) { return !r.dead && r.req.target == target && r.req.kind == kind; });
}

// A tween whose completion target goes away still runs to its end, just without the call; one that
// loses its own target stops.
void Tweens::Forget(SceneObject* o) {
  for (auto& t : running_)
    if (t.req.target == o || t.req.completeTarget == o) {
      if (t.req.target == o) t.dead = true;
      if (t.req.completeTarget == o) t.req.completeTarget = nullptr;
    }
}

size_t Tweens::count() const {
  return size_t(std::count_if(running_.begin(), running_.end(), [](const Running& r) { return !r.dead; }));
}

void Tweens::Clear() { running_.clear(); }

void Tweens::Update(float dt) {
  // Holds copies, since the entries they come from are erased before the calls are made.
  std::vector<std::pair<SceneObject*, std::string>> completions;
  for (auto& t : running_) {
    if (t.dead) continue;
    t.elapsed += dt;
    // With 2 seconds and 0.5 elapsed, u is 0.25, which EaseOut turns into 1 - 0.75^3, about 0.58.
    // Zero or negative seconds finish on the first update, even when dt is 0.
    float u = t.req.seconds > 0 ? t.elapsed / t.req.seconds : 1.0f;
    if (u >= 1) {
      // The goal itself is written, so no rounding from the interpolation remains.
      Apply(t.req, t.req.to);
      t.dead = true;
      if (t.req.completeTarget && !t.req.completeOp.empty())
        completions.push_back({t.req.completeTarget, t.req.completeOp});
      continue;
    }
    if (dt > 0) Apply(t.req, Vec3::Lerp(t.from, t.req.to, ApplyEase(t.req.ease, u)));
  }
  std::erase_if(running_, [](const Running& r) { return r.dead; });
  // Completion calls may start new tweens, so they run after the pass.
  for (auto& [obj, op] : completions)
    if (!obj->destroyed()) obj->CallOperation(op);
}

}  // namespace plat
