/*
 * Finds the pad's animator and sprite renderer at start; PushComplete, called by name, later stops
 * the animation and swaps in the manager's sprite.
 */
#include "game/play/Spring.h"

#include "game/play/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void Spring::Reflect(plat::ClassBuilder<Spring>& c) {
  c.Field("anim", &Spring::anim).Field("spr", &Spring::spr).Op("PushComplete", &Spring::PushComplete);
}

void Spring::OnStart() {
  anim = object()->Get<plat::Animator>();
  spr = object()->Get<plat::SpriteRenderer>();
}

// The push animation's last event: keep the pushed look from now on.
void Spring::PushComplete() {
  if (!anim) return;
  // Stopped before the swap, since a running animator could overwrite the new sprite.
  anim->SetEnabled(false);
  if (!spr || !GameManager::_gameManager || !GameManager::_gameManager->springs) return;
  spr->SetSprite(GameManager::_gameManager->springs);
}

PLAT_REGISTER(Spring);
