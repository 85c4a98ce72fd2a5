/*
 * Forwards OnGui drawing to the painter that BeginPass stored. The pointer is set only between
 * BeginPass and EndPass, which is how DrawTexture knows to refuse other calls. The painter must
 * outlive that span.
 */
#include "platform/render/Gui.h"

#include "platform/core/Log.h"

namespace plat {
namespace {
Painter* g_painter = nullptr;
Color g_color;
bool g_warned = false;
}  // namespace

void Gui::BeginPass(Painter& p) {
  g_painter = &p;
  g_color = Color{};
}

void Gui::EndPass() { g_painter = nullptr; }

bool Gui::inGuiPass() { return g_painter != nullptr; }

void Gui::SetColor(Color c) { g_color = c; }
Color Gui::color() { return g_color; }

void Gui::DrawTexture(Rect screen, Texture* tex, Rect texCoords) {
  if (!g_painter) {
    if (!g_warned) Log::Write("Gui.DrawTexture is only allowed during the GUI pass; nothing drawn");
    g_warned = true;
    return;
  }
  if (!tex) return;
  // Scales 0..1 coordinates to texture pixels: x 0.25 and w 0.5 of a 256-pixel-wide texture become
  // 64 and 128.
  const float tw = float(tex->width()), th = float(tex->height());
  // Negative sizes on either side mirror; the painter takes the same convention.
  g_painter->DrawTexture(tex, Rect{texCoords.x * tw, texCoords.y * th, texCoords.w * tw, texCoords.h * th}, screen,
                         g_color);
}

}  // namespace plat
