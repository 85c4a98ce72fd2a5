#include "game/play/ScrollBG.h"

#include <cmath>

#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace {
constexpr float kScrollSpeed = -0.05f;  // texture widths per second of game time
}

void ScrollBG::Reflect(plat::ClassBuilder<ScrollBG>& c) {
  c.Field("speed", &ScrollBG::speed).Field("MyRenderer", &ScrollBG::MyRenderer);
}

void ScrollBG::OnStart() { MyRenderer = object()->Get<plat::SpriteRenderer>(); }

void ScrollBG::OnFrame() {
  if (!PlayerController::start) return;
  GameManager* gm = GameManager::_gameManager;
  if (!gm) return;
  gm->scrollBGSpeed = kScrollSpeed;
  // From the absolute game time rather than accumulated, so it never drifts.
  // The view's left edge shows the texture at the offset, so a picture
  // drifting left (a negative speed) needs a growing offset: taken the other
  // way round, the backdrop ran along with the bunny.
  const double t = -plat::Time::timePrecise() * double(gm->scrollBGSpeed);
  const float u = float(t - std::floor(t));
  if (!MyRenderer || !MyRenderer->sharedMaterial()) return;
  MyRenderer->sharedMaterial()->SetTextureOffset("_MainTex", {u, 0});
}

PLAT_REGISTER(ScrollBG);
