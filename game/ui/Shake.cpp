#include "game/ui/Shake.h"

#include <cmath>

#include "game/data/Assist.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace {
constexpr float kCycles = 4;
constexpr float kPi = 3.14159265f;
}

void Shake::Start(plat::SceneObject* o) {
  // Reduced motion: the refusal's sound and words say it without the jiggle.
  if (!o || Assist::ReducedMotion()) return;
  Shake* s = o->Get<Shake>();
  if (!s) s = o->Add<Shake>();
  if (s) s->Begin();
}

void Shake::Begin() {
  // The rest place is read only while still; read in mid-shake, it would be an offset position and
  // the object would drift.
  if (!running()) home_ = object()->localPosition();
  left_ = kSeconds;
}

void Shake::OnFrame() {
  if (!running()) return;
  left_ -= plat::Time::unscaledDeltaTime();
  if (left_ <= 0) {
    Stop();
    return;
  }
  const float t = kSeconds - left_;
  // The swing fades with the time left: at t = 0.1 s a full cycle has passed and dx is 0; at 0.025
  // s it is 16 * 0.9375 * 1 = 15.
  const float dx = kAmplitude * (left_ / kSeconds) * std::sin(2 * kPi * kCycles * t / kSeconds);
  object()->SetLocalPosition({home_.x + dx, home_.y, home_.z});
}

// Hidden in mid-shake (the panel closed): back to rest at once.
void Shake::OnDisable() {
  if (running()) Stop();
}

void Shake::Stop() {
  left_ = 0;
  object()->SetLocalPosition(home_);
}

PLAT_REGISTER(Shake);
