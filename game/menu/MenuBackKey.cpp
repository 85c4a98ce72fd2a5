#include "game/menu/MenuBackKey.h"

#include "game/menu/MapBoard.h"
#include "game/menu/Menu1.h"
#include "game/ui/SettingsPanel.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"

namespace {
bool Shown(plat::SceneObject* o) { return o && o->activeInHierarchy(); }
}  // namespace

void MenuBackKey::OnFrame() {
  if (!plat::Input::KeyWentDown(plat::Key::Escape)) return;
  if (SettingsPanel::BackKey()) return;
  if (MapBoard::BackKey()) return;
  Menu1* m = Menu1::_mainmenu;
  if (!m) return;
  // One panel is shown at a time; the shop is checked first because it is
  // opened on top of where it came from.
  if (Shown(m->shop)) m->BackFromShop();
  else if (Shown(m->menu3)) m->BackFromLevelSelector();
  else if (Shown(m->menu2)) m->BackFromMapSelector();
}

PLAT_REGISTER(MenuBackKey);
