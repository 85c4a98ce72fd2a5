#pragma once
#include <string>

#include "platform/render/Painter.h"

namespace plat {
class GlyphFont;
}

// Draws one line of text glyph by glyph from a glyph font's texture. The
// constructor is the whole operation, so it may only be built during a GUI
// pass (a component's OnGui). r1's x and y place the pen on the baseline;
// its width and height are not used: the text is neither clipped nor wrapped.
class TexturedGUILabel {
 public:
  TexturedGUILabel(plat::Rect r1, const std::string& s, const plat::GlyphFont* f);
};
