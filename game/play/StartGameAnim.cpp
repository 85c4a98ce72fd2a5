/*
 * Ends the start sequence through Ready, which is registered by name so that an animation can call
 * it.
 */
#include "game/play/StartGameAnim.h"

#include "game/play/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

void StartGameAnim::Reflect(plat::ClassBuilder<StartGameAnim>& c) {
  c.Field("ready", &StartGameAnim::ready).Field("go", &StartGameAnim::go).Op("Ready", &StartGameAnim::Ready);
}

void StartGameAnim::Ready() {
  // Comes before the manager check, so time runs again even without a manager or animator; the
  // captions are then left as they are.
  plat::Time::SetTimeScale(1);
  GameManager* manager = GameManager::_gameManager;
  if (!manager || !manager->anim) return;
  manager->anim->SetEnabled(false);
  if (ready && ready->activeInHierarchy()) ready->SetActive(false);
  if (go && go->activeInHierarchy()) go->SetActive(false);
}

PLAT_REGISTER(StartGameAnim);
