#include "game/play/ScaleBackGround.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"

void ScaleBackGround::Reflect(plat::ClassBuilder<ScaleBackGround>& c) { (void)c; }

void ScaleBackGround::OnStart() { Fit(); }

void ScaleBackGround::OnFrame() {
  if (plat::Screen::changes() != screenSeen_) Fit();
}

// Three view half-heights wide, with the screen's aspect; on a screen wider
// than 16:9 as tall as on a 16:9 one, so it still covers the view's height.
void ScaleBackGround::Fit() {
  plat::Camera* cam = plat::Camera::Main();
  if (!cam) return;
  screenSeen_ = plat::Screen::changes();
  const float h = float(plat::Screen::height()), w = float(plat::Screen::width());
  if (h <= 0 || w <= 0) return;
  const float aspect = w / h;
  // The view's half-height over the camera's own: the rig's zoom scales the camera, and this with it.
  const float s = 3 * cam->viewHalfHeight() * std::max(1.0f, aspect / (16.0f / 9.0f));
  object()->SetLocalScale({s, s / aspect, 0});
}

PLAT_REGISTER(ScaleBackGround);
