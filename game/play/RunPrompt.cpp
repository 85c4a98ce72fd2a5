#include "game/play/RunPrompt.h"

#include <algorithm>
#include <cmath>

#include "game/data/Assist.h"
#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "platform/anim/Animator.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace {
constexpr float kPulseHz = 1.5f;
constexpr float kPulse = 0.12f;
// Into the start count, once "Ready?" has popped in: a sprint held from then
// on sets off the moment the count ends.
constexpr float kInCount = 0.6f;
}  // namespace

void RunPrompt::Reflect(plat::ClassBuilder<RunPrompt>& c) {
  c.Field("prompt", &RunPrompt::prompt).Field("keyHint", &RunPrompt::keyHint).Field("countdown", &RunPrompt::countdown);
}

bool RunPrompt::Waiting() const {
  if (PlayerController::start || PlayerController::isDie || PlayerController::finish) return false;
  const GameManager* gm = GameManager::_gameManager;
  if (gm && (gm->PanelOver() || gm->Resuming())) return false;
  if (gm && gm->StartCounting()) {
    // Held already: the bunny goes as the count ends, nothing to ask for.
    const PlayerController* pc = plat::FindFirst<PlayerController>();
    return gm->anim->stateTime() >= kInCount && !(pc && pc->isFast);
  }
  if (plat::Time::timeScale() <= 0) return false;
  return std::none_of(countdown.begin(), countdown.end(),
                      [](plat::SceneObject* o) { return o && o->activeInHierarchy(); });
}

void RunPrompt::OnFrame() {
  const bool on = Waiting();
  // Reduced motion: the prompt stands still.
  const float k = on && !Assist::ReducedMotion() ? 1 + kPulse * std::sin(2 * 3.14159265f * kPulseHz * plat::Time::unscaledTime()) : 1;
  if (prompt) {
    if (prompt->activeSelf() != on) prompt->SetActive(on);
    prompt->SetLocalScale({k, k, 1});
  }
  if (keyHint) keyHint->SetLocalScale({k, k, 1});
}

PLAT_REGISTER(RunPrompt);
