#include "game/play/ScaleBackGround.h"

#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"

void ScaleBackGround::Reflect(plat::ClassBuilder<ScaleBackGround>& c) { (void)c; }

// Three camera half-heights wide, with the screen's aspect.
void ScaleBackGround::OnStart() {
  plat::Camera* cam = plat::Camera::Main();
  if (!cam) return;
  const float s = 3 * cam->orthographicSize();
  const float h = float(plat::Screen::height()), w = float(plat::Screen::width());
  object()->SetLocalScale({s, s * h / w, 0});
}

PLAT_REGISTER(ScaleBackGround);
