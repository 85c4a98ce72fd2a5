/*
 * Clears hazards from the bunny's path while this behaviour is enabled, and shows the seconds
 * left. Each frame OnFrame updates the count, drops finished bursts, then queries a box around the
 * bunny and hands every collider found to Break, which does its own filtering. The count is
 * display only: reaching zero ends nothing here, and breaking stops when the behaviour is disabled
 * from outside.
 */
#include "game/play/FlashBreak.h"

#include <algorithm>
#include <cmath>

#include "game/data/Tags.h"
#include "game/services/AudioManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIText.h"

namespace {

constexpr float kSprintStep = 10.0f / 60;  // how far a sprinting frame moves the bunny
constexpr float kBurstTime = 0.35f;

}  // namespace

void FlashBreak::Reflect(plat::ClassBuilder<FlashBreak>& c) {
  c.Field("player", &FlashBreak::player)
      .Field("reach", &FlashBreak::reach)
      .Field("spare", &FlashBreak::spare)
      .Field("burst", &FlashBreak::burst)
      .Field("smash", &FlashBreak::smash)
      .Field("timeLeft", &FlashBreak::timeLeft)
      .Field("duration", &FlashBreak::duration);
}

void FlashBreak::OnEnable() {
  since_ = plat::Time::time();
  if (timeLeft) timeLeft->object()->SetActive(true);
  ShowTimeLeft();
}

void FlashBreak::OnDisable() {
  if (timeLeft) timeLeft->object()->SetActive(false);
  // OnFrame no longer runs to time them out, so bursts still showing are destroyed here.
  for (auto& [o, until] : bursts_) plat::Destroy(o);
  bursts_.clear();
}

void FlashBreak::ShowTimeLeft() {
  if (!timeLeft) return;
  const float left = std::max(0.0f, duration - (plat::Time::time() - since_));
  // Rounded up, so 9.5 seconds left reads 10, and 0 appears only once the whole duration has
  // passed.
  timeLeft->SetText(std::to_string(int(std::ceil(left))));
}

bool FlashBreak::Spared(const plat::Collider* hazard) const {
  const std::string& name = hazard->object()->name();
  // Matches only at the start of the name; an empty prefix would match every name and spare every
  // hazard.
  return std::any_of(spare.begin(), spare.end(), [&](const std::string& p) { return name.rfind(p, 0) == 0; });
}

bool FlashBreak::Break(plat::Collider* hazard) {
  if (!hazard || hazard->isTrigger || hazard->object()->tag() != Tags::kDead || Spared(hazard)) return false;
  plat::SceneObject* o = hazard->object();
  // When one query returns several colliders of the same object, the first switches it off and the
  // rest stop here, giving one burst and one sound.
  if (!o->activeInHierarchy()) return false;
  const plat::WorldRect r = hazard->WorldBounds();
  o->SetActive(false);
  if (burst) {
    plat::SceneObject* b = plat::Instantiate(*burst);
    if (b) {
      // Where the bunny meets it: its left end, at mid-height.
      b->SetPosition({r.x + std::min(r.w, 0.8f) / 2, r.y + r.h / 2, o->position().z});
      b->SetLocalScale({0.4f, 0.4f, 1});
      b->SetActive(true);
      plat::Tweens::ScaleTo(b, {1.3f, 1.3f, 1}, kBurstTime, plat::Ease::Linear);
      bursts_.push_back({b, plat::Time::time() + kBurstTime});
    }
  }
  AudioManager* a = AudioManager::audioManager;
  if (smash && a && a->audioMan1) a->audioMan1->PlayOneShot(smash);
  return true;
}

void FlashBreak::OnFrame() {
  ShowTimeLeft();
  const float now = plat::Time::time();
  std::erase_if(bursts_, [&](auto& b) {
    if (b.second > now) return false;
    plat::Destroy(b.first);
    return true;
  });
  if (!player) return;
  auto* box = player->Get<plat::Collider>();
  if (!box) return;
  // The box where the next physics step will put the bunny, and a little more.
  const plat::WorldRect r = box->WorldBounds();
  auto* body = player->Get<plat::RigidBody>();
  const plat::Vec2 v = body ? body->velocity() : plat::Vec2{};
  // Falling at 12 units a second with reach 0.3 gives 12 / 60 + 0.3 = 0.5 below the box and 0.3
  // above; the right side gets 0.3 + 10 / 60, about 0.47.
  const float fall = std::fabs(v.y) / 60 + reach;
  const plat::Vec2 low{r.x - reach, r.y - (v.y < 0 ? fall : reach)};
  const plat::Vec2 high{r.x + r.w + reach + kSprintStep, r.y + r.h + (v.y > 0 ? fall : reach)};
  for (plat::Collider* c : plat::Physics::ObserveBox(low, high, plat::Physics::LayerMask(Layers::kProps))) Break(c);
}

PLAT_REGISTER(FlashBreak);
