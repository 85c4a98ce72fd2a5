/*
 * Splits the boot in two: settings are applied on creation, and the scene change waits for a call
 * scheduled at start.
 */
#include "game/menu/init.h"

#include "game/services/Controls.h"
#include "game/ui/SettingsPanel.h"

#include "platform/scene/World.h"

void init::Reflect(plat::ClassBuilder<init>& c) { c.Op("LoadScene", &init::LoadScene); }

void init::OnCreate() {
  Controls::Apply();
  SettingsPanel::ApplyStoredFullScreen();
}

void init::OnStart() { CallLater("LoadScene", 0.0f); }

void init::LoadScene() { plat::Scenes::Load("Mainmenu"); }

PLAT_REGISTER(init);
