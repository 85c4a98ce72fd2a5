#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Motion.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"

namespace plat {
namespace {

// A looping clip shorter than this plays once: it could not wrap in any useful way.
constexpr float kMinLoopLength = 1e-4f;
// Wraps of a looping clip in one frame at most (a long stall on a very short clip).
constexpr int kMaxWrapsPerFrame = 64;

// Sprite and colour go to the object's sprite renderer, or else to its UI image.
void ApplySprite(SceneObject* o, const std::string& name) {
  auto* sr = o->Get<SpriteRenderer>();
  auto* img = sr ? nullptr : o->Get<UIImage>();
  if (!sr && !img) return;
  Sprite* current = sr ? sr->sprite : img->sprite();
  if (name.empty()) {  // a key that clears the sprite
    if (current) sr ? sr->SetSprite(nullptr) : img->SetSprite(nullptr);
    return;
  }
  if (current && current->assetName() == name) return;
  // A missing sprite logged once when first looked up; it then stays null.
  Sprite* s = AssetLibrary::Get().Load<Sprite>(name);
  if (!s) return;
  if (sr)
    sr->SetSprite(s);
  else
    img->SetSprite(s);
}

void ApplyColor(SceneObject* o, Color color) {
  if (auto* sr = o->Get<SpriteRenderer>())
    sr->color = color;
  else if (auto* img = o->Get<UIImage>())
    img->color = color;
}

}  // namespace

PLAT_REGISTER(Animator);

void Animator::Reflect(ClassBuilder<Animator>& c) {
  c.Field("controller", &Animator::controller).Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::OnCreate() { EnsureBound(); }

void Animator::LogOnce(const std::string& key, const std::string& line) const {
  if (logged_.insert(key).second) Log::Write(line);
}

bool Animator::EnsureBound() {
  if (!controller) {
    bound_ = nullptr;
    state_ = -1;
    return false;
  }
  if (bound_ == controller) return true;
  bound_ = controller;
  params_.assign(controller->parameters.size(), 0);
  Enter(controller->defaultState);
  return true;
}

void Animator::Enter(int state) {
  state_ = state;
  time_ = 0;
  loops_ = 0;
  fresh_ = true;
  ended_ = false;
  ++generation_;
}

void Animator::Play(const std::string& state) {
  if (!EnsureBound()) {
    LogOnce("controller", "Animator on " + object()->Path() + " has no controller");
    return;
  }
  int i = controller->StateIndex(state);
  if (i < 0) {
    LogOnce("state:" + state, "Animator on " + object()->Path() + " has no state " + state);
    return;
  }
  Enter(i);
}

void Animator::SetBool(const std::string& name, bool value) {
  if (!EnsureBound()) {
    LogOnce("controller", "Animator on " + object()->Path() + " has no controller");
    return;
  }
  int i = controller->ParameterIndex(name);
  if (i < 0) {
    LogOnce("param:" + name, "Animator on " + object()->Path() + " has no parameter " + name);
    return;
  }
  params_[size_t(i)] = value;
}

bool Animator::GetBool(const std::string& name) const {
  if (!controller) {
    LogOnce("controller", "Animator on " + object()->Path() + " has no controller");
    return false;
  }
  int i = controller->ParameterIndex(name);
  if (i < 0) {
    LogOnce("param:" + name, "Animator on " + object()->Path() + " has no parameter " + name);
    return false;
  }
  // A controller set since the last look-up starts with every parameter false.
  return bound_ == controller && params_[size_t(i)];
}

const std::string& Animator::currentState() const {
  static const std::string none;
  if (!controller) return none;
  int s = bound_ == controller ? state_ : controller->defaultState;
  return controller->states[size_t(s)].name;
}

float Animator::normalizedTime() const {
  if (!controller || bound_ != controller || state_ < 0) return 0;
  const AnimationClip* clip = controller->states[size_t(state_)].clip;
  if (!clip || clip->length <= 0) return 1;
  return (float(loops_) * clip->length + time_) / clip->length;
}

int Animator::currentStateIndex() const {
  if (!controller) return -1;
  return bound_ == controller ? state_ : controller->defaultState;
}

void Animator::ShowPose(int state, float seconds) {
  if (!EnsureBound() || state < 0 || state >= int(controller->states.size())) return;
  if (state != state_) Enter(state);
  const AnimationClip* clip = controller->states[size_t(state)].clip;
  if (!clip) return;
  float t = std::max(0.0f, seconds);
  if (clip->loop && clip->length >= kMinLoopLength) t = std::fmod(t, clip->length);
  time_ = std::min(t, clip->length);
  Apply();
}

bool Animator::TakeTransition() {
  float norm = normalizedTime();
  for (const auto& t : controller->transitions) {
    if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
    if (t.exitTime && norm < *t.exitTime) continue;
    bool ok = true;
    for (const auto& c : t.when)
      if (bool(params_[size_t(c.parameter)]) != c.value) { ok = false; break; }
    if (!ok) continue;
    Enter(t.to);
    return true;
  }
  return false;
}

void Animator::Advance(float delta) {
  const auto& state = controller->states[size_t(state_)];
  const AnimationClip* clip = state.clip;
  bool inclusive = fresh_;  // the first advance of a pass includes time 0
  fresh_ = false;
  if (!clip || ended_) {
    ended_ = true;
    return;
  }
  float len = clip->length;
  float step = delta * state.speed;
  float from = time_;
  // Events in (from, to], or [from, to] on the first advance.
  auto collect = [&](float a, float b, bool withA) {
    for (const auto& e : clip->events)
      if ((e.t > a || (withA && e.t >= a)) && e.t <= b) fired_.push_back(&e);
  };
  if (!clip->loop || len < kMinLoopLength) {
    float to = std::min(len, from + step);
    collect(from, to, inclusive);
    time_ = to;
    if (to >= len) ended_ = true;
    return;
  }
  float to = from + step;
  int wraps = 0;
  while (to > len && wraps < kMaxWrapsPerFrame) {
    collect(from, len, inclusive);
    from = 0;
    inclusive = true;  // time 0 of the next pass
    to -= len;
    ++loops_;
    ++wraps;
  }
  if (to > len) {  // too many passes for one frame: skip the rest without their events
    float skipped = std::floor(to / len);
    loops_ += int(skipped);
    to -= skipped * len;
  }
  collect(from, to, inclusive);
  time_ = to;
}

void Animator::Apply() {
  const AnimationClip* clip = controller->states[size_t(state_)].clip;
  if (!clip) return;
  SceneObject* self = object();
  if (targetsClip_ != clip || targetsVersion_ != SceneObject::hierarchyVersion()) {
    targetsClip_ = clip;
    targetsVersion_ = SceneObject::hierarchyVersion();
    targets_.clear();
    for (const auto& track : clip->tracks) targets_.push_back(track.path.empty() ? self : self->FindChild(track.path));
  }
  const bool still = clip->flourish && Motion::Reduced();
  for (size_t i = 0; i < clip->tracks.size(); ++i) {
    const AnimTrack& track = clip->tracks[i];
    // A track's hooks may change the hierarchy: then look the path up as it now is.
    SceneObject* target = targetsVersion_ == SceneObject::hierarchyVersion() ? targets_[i]
                          : track.path.empty()                                  ? self
                                                                                : self->FindChild(track.path);
    if (!target) {
      LogOnce("path:" + track.path,
              "Animator on " + self->Path() + ": no child " + track.path + " for the animation " + clip->assetName());
      continue;
    }
    switch (track.property) {
      case AnimProperty::Position:
        if (!still) target->SetLocalPosition(track.SampleVec(time_));
        break;
      case AnimProperty::Scale: {
        Vec3 s = track.SampleVec(time_);
        // Still: shown at full size whenever the curve shows it at all.
        if (still) s = std::fabs(s.x) < 1e-3f && std::fabs(s.y) < 1e-3f ? Vec3{0, 0, s.z} : Vec3{1, 1, s.z};
        target->SetLocalScale(s);
        break;
      }
      case AnimProperty::Rotation:
        if (!still) target->SetLocalEuler(track.SampleVec(time_));
        break;
      case AnimProperty::Sprite: ApplySprite(target, track.StepKey(time_).sprite); break;
      case AnimProperty::Color: ApplyColor(target, track.SampleColor(time_)); break;
      case AnimProperty::Active: {
        bool on = track.StepKey(time_).flag;
        if (target->activeSelf() != on) target->SetActive(on);
        break;
      }
    }
  }
}

void Animator::Update(float delta) {
  if (!EnsureBound()) return;
  fired_.clear();
  // A frozen frame (time scale 0) only holds the pose: no transitions, no events.
  if (delta > 0) {
    TakeTransition();
    Advance(delta);
  }
  unsigned gen = generation_;
  Apply();
  if (fired_.empty()) return;
  // Copy: an operation may restart this animator, which reuses the list.
  std::vector<const AnimEvent*> events;
  events.swap(fired_);
  for (const AnimEvent* e : events) {
    if (generation_ != gen || object()->destroyed()) break;
    object()->CallOperation(e->op, e->arg);
  }
}

}  // namespace plat
