#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class GlyphFont;
}

// The version and credits line of the title panel, drawn with a textured
// label while the panel is shown.
class TitleCredits : public plat::Behaviour {
 public:
  plat::GlyphFont* font = nullptr;
  plat::GlyphFont* roomyFont = nullptr;  // in the roomy layout (plat::Roomy): a larger drawing of the line
  std::string text;
  plat::Vec2 baseline{40, 30};  // the pen's start, GUI pixels in from the safe area's bottom left
  plat::Color color{1, 1, 1, 1};
  plat::Color shadow{0, 0, 0, 0};  // drawn 3 px down and right first; clear: none

  static void Reflect(plat::ClassBuilder<TitleCredits>& c);
  void OnGui() override;
};
