/*
 * OnStart records the object's scale, its place and the kept point once, and Fit derives each
 * later size from those records, so refitting never compounds. OnFrame refits only when the
 * screen's change count moves.
 */
#include "game/menu/CoverView.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"

void CoverView::Reflect(plat::ClassBuilder<CoverView>& c) { (void)c; }

void CoverView::OnStart() {
  base_ = object()->localScale();
  basePos_ = object()->localPosition();
  about_ = {basePos_.x, basePos_.y};
  plat::Camera* cam = plat::Camera::Main();
  if (plat::SceneObject* up = object()->parent(); up && cam) {
    const plat::Vec3 c = cam->object()->position(), p = up->position(), s = up->localScale();
    if (s.x != 0 && s.y != 0) about_ = {(c.x - p.x) / s.x, (c.y - p.y) / s.y};
  }
  started_ = true;
  Fit();
}

void CoverView::OnFrame() {
  if (started_ && plat::Screen::changes() != screenSeen_) Fit();
}

void CoverView::Fit() {
  screenSeen_ = plat::Screen::changes();
  plat::Camera* cam = plat::Camera::Main();
  if (!cam || cam->halfHeight <= 0) return;
  // The larger ratio covers both axes: 1.2 across and 1.0 up gives k = 1.2, and an object 3 units
  // from the kept point moves to 3.6.
  const float k = std::max(cam->widthOverDesign(), cam->viewHalfHeight() / cam->halfHeight);
  object()->SetLocalScale({base_.x * k, base_.y * k, base_.z});
  object()->SetLocalPosition({about_.x + (basePos_.x - about_.x) * k, about_.y + (basePos_.y - about_.y) * k, basePos_.z});
}

PLAT_REGISTER(CoverView);
