/*
 * Draws one line of text near the bottom left of the safe area on each GUI pass, with an optional
 * shadow beneath it, and stays out of the way while the settings panel is open.
 */
#include "game/menu/TitleCredits.h"

#include "game/ui/SettingsPanel.h"
#include "game/ui/TexturedGUILabel.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/Gui.h"
#include "platform/render/Screen.h"
#include "platform/scene/World.h"
#include "platform/ui/UIRoomy.h"

void TitleCredits::Reflect(plat::ClassBuilder<TitleCredits>& c) {
  c.Field("font", &TitleCredits::font)
      .Field("roomyFont", &TitleCredits::roomyFont)
      .Field("text", &TitleCredits::text)
      .Field("baseline", &TitleCredits::baseline)
      .Field("color", &TitleCredits::color)
      .Field("shadow", &TitleCredits::shadow);
}

void TitleCredits::OnGui() {
  // The GUI pass draws over every canvas: leave the settings panel clear.
  if (SettingsPanel* s = plat::FindFirst<SettingsPanel>(); s && s->isOpen()) return;
  plat::GlyphFont* f = plat::Roomy::On() && roomyFont ? roomyFont : font;
  const plat::Color before = plat::Gui::color();
  // From the bottom edge, not the 16:9 design's: a 4:3 screen is taller.
  const plat::ScreenInsets in = plat::Screen::safeInsets();
  const float k = plat::Screen::designScale();
  // GUI y grows downwards, hence the subtraction. At scale 2 on a 2160-high screen without insets,
  // the baseline {40, 30} puts the pen at (80, 2100).
  const float x = in.left + baseline.x * k, y = float(plat::Screen::height()) - in.bottom - baseline.y * k;
  if (shadow.a > 0) {
    plat::Gui::SetColor(shadow);
    TexturedGUILabel(plat::Rect{x + 3, y + 3, 0, 0}, text, f);
  }
  plat::Gui::SetColor(color);
  TexturedGUILabel(plat::Rect{x, y, 0, 0}, text, f);
  // The GUI colour is shared, so it is put back to keep later labels untinted.
  plat::Gui::SetColor(before);
}

PLAT_REGISTER(TitleCredits);
