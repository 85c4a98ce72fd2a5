/*
 * Three components animate frame by frame on unscaled time, so they keep moving while the game's
 * time is stopped. Juice::On is asked only when an effect begins; one already under way runs to
 * its end. DeathJolt also sets the global time scale, which it shares with pauses and panels.
 */
#include "game/ui/Juice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/data/Assist.h"
#include "game/data/RunState.h"
#include "game/play/GameManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/UIText.h"

namespace {
bool on = true;
// Stopped outright, so the run clock and the ghost stay on the step grid.
constexpr float kHitStopScale = 0;

// A pause or a panel that came during the stop keeps time stopped.
bool SomethingElseHolds() {
  GameManager* gm = GameManager::_gameManager;
  return gm && (gm->PanelOver() || gm->Resuming());
}

float EaseOut(float t) { return 1 - (1 - t) * (1 - t); }

// Rounds to hundredths before splitting, so 59.999 becomes 01:00.00 and not 00:60.00.
std::string Clock(double s) {
  const int cs = int(std::lround(s * 100));
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d.%02d", cs / 6000, cs / 100 % 60, cs % 100);
  return b;
}
}  // namespace

bool Juice::On() { return on && !Assist::ReducedMotion(); }
void Juice::SetOn(bool value) { on = value; }

void Pop::Reflect(plat::ClassBuilder<Pop>& c) {
  c.Field("peak", &Pop::peak).Field("seconds", &Pop::seconds).Field("onShow", &Pop::onShow);
}

void Pop::Start(plat::SceneObject* o, float peak) {
  if (!o || !Juice::On()) return;
  Pop* p = o->Get<Pop>();
  if (!p) p = o->Add<Pop>();
  if (!p) return;
  p->peak = peak;
  p->Begin();
}

void Pop::Begin() {
  // The resting scale is taken only when no pop is running; otherwise a second pop would take the
  // enlarged scale as home and the object would stay too big.
  if (left_ <= 0) home_ = object()->localScale();
  left_ = seconds;
}

void Pop::OnEnable() {
  if (onShow && Juice::On()) Begin();
}

void Pop::OnDisable() {
  // No frames come while disabled, so a pop cut short puts the scale back here.
  if (left_ > 0) object()->SetLocalScale(home_);
  left_ = 0;
}

void Pop::OnFrame() {
  if (left_ <= 0) return;
  left_ = std::max(0.0f, left_ - plat::Time::unscaledDeltaTime());
  // Falls from peak to 1, fast at first: with peak 1.4, halfway through the scale is already 1.1.
  const float k = 1 + (peak - 1) * (1 - EaseOut(1 - left_ / seconds));
  object()->SetLocalScale({home_.x * k, home_.y * k, home_.z});
}

void CountUp::Reflect(plat::ClassBuilder<CountUp>& c) {
  c.Field("label", &CountUp::label).Field("seconds", &CountUp::seconds);
}

void CountUp::OnFrame() {
  if (!label) return;
  // written_ holds this component's own last text, so a difference means a new value from outside.
  if (label->text != written_) {
    // Someone wrote the real value: count up to it.
    const std::string& t = label->text;
    int m = 0, s = 0, cs = 0;
    clock_ = std::sscanf(t.c_str(), "%d:%d.%d", &m, &s, &cs) == 3;
    if (clock_) target_ = m * 60 + s + cs / 100.0;
    else if (std::sscanf(t.c_str(), "%d", &m) == 1 && std::to_string(m) == t) target_ = m;
    else t_ = -1, written_ = t;
    // Still different only if the text parsed as a time or a plain number; other text, such as
    // "05" or "3 left", was marked as written and stays.
    if (label->text != written_) {
      t_ = Juice::On() && target_ > 0 ? 0 : -1;
      written_ = t;
    }
  }
  if (t_ < 0) return;
  t_ = std::min(seconds, t_ + plat::Time::unscaledDeltaTime());
  const double v = target_ * double(EaseOut(t_ / seconds));
  // The last frame writes the exact target, while the frames before it round whole numbers down.
  written_ = t_ >= seconds ? (clock_ ? Clock(target_) : std::to_string(int(std::lround(target_))))
                           : (clock_ ? Clock(v) : std::to_string(int(v)));
  label->SetText(written_);
  if (t_ >= seconds) t_ = -1;
}

void DeathJolt::Reflect(plat::ClassBuilder<DeathJolt>& c) {
  c.Field("view", &DeathJolt::view)
      .Field("hitStop", &DeathJolt::hitStop)
      .Field("shake", &DeathJolt::shake)
      .Field("shakeSeconds", &DeathJolt::shakeSeconds);
}

void DeathJolt::OnFrame() {
  const bool dead = RunState::isDie;
  // Fires once per death, and only at normal speed, so a pause already in force is not taken over.
  if (dead && !wasDead_ && Juice::On() && plat::Time::timeScale() == 1) {
    stopLeft_ = hitStop;
    shakeLeft_ = shakeSeconds;
    plat::Time::SetTimeScale(kHitStopScale);
  }
  wasDead_ = dead;
  // Scaled time stands still during the stop, so counting it would never end the stop.
  const float dt = plat::Time::unscaledDeltaTime();
  if (stopLeft_ > 0) {
    stopLeft_ -= dt;
    if (stopLeft_ <= 0 && plat::Time::timeScale() == kHitStopScale && !SomethingElseHolds())
      plat::Time::SetTimeScale(1);
  }
  if (shakeLeft_ > 0 && view) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    // The swing fades evenly: 0.12 units at full strength, 0.06 with half the time left.
    const float a = shake * shakeLeft_ / shakeSeconds;
    const float t = plat::Time::unscaledTime();
    const plat::Vec3 p = view->position();
    // The camera keeps to its rig each frame; this frame it stands off by a little.
    view->SetPosition({p.x + a * std::sin(t * 71.f), p.y + a * std::cos(t * 53.f), p.z});
  }
}

PLAT_REGISTER(Pop);
PLAT_REGISTER(CountUp);
PLAT_REGISTER(DeathJolt);
