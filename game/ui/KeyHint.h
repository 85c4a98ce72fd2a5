#pragma once
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class UIText;
}  // namespace plat

// A text that names the keys the player bound: `text` with "{Jump}",
// "{Sprint}", "{Flash}", "{Magnet}", "{CheckPoint}" or "{Pause}" shows the
// action's key (Controls::Hint), redrawn whenever a binding changes. With
// `capSize` set it is the legend of a key cap: one key, at that size when it
// is a single letter and smaller as the name grows, so "Space" fits the cap.
class KeyHint : public plat::Behaviour {
 public:
  plat::UIText* label = nullptr;  // none: the text on the own object
  std::string text;
  int capSize = 0;

  static void Reflect(plat::ClassBuilder<KeyHint>& c);
  void OnEnable() override;
  void OnFrame() override;
  void Refresh();

 private:
  int shown_ = -1;
};
