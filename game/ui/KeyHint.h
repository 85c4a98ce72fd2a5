#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class UIText;
class UIImage;
}  // namespace plat

// A text that names the keys the player bound: `text` with "{Jump}",
// "{Sprint}", "{Flash}", "{Magnet}", "{CheckPoint}" or "{Pause}" shows the
// action's key (Controls::Hint), redrawn whenever a binding changes. It
// follows the input in hand (plat::InputDevice): with touch it shows
// `touchText` instead (the on-screen buttons' words), with a controller the
// controller's buttons in the same places. With `capSize` set it is the
// legend of a key cap: one key, at that size when it is a single letter and
// smaller as the name grows, so "Space" fits the cap; `cap` (the cap's art)
// and the legend show only while keys or a controller are in hand.
class KeyHint : public plat::Behaviour {
 public:
  plat::UIText* label = nullptr;  // none: the text on the own object
  std::string text;
  std::string touchText;          // none: `text` with touch too
  int capSize = 0;
  plat::UIImage* cap = nullptr;

  static void Reflect(plat::ClassBuilder<KeyHint>& c);
  void OnEnable() override;
  void OnFrame() override;
  void Refresh();

 private:
  int shown_ = -1;
  int language_ = -1;
  uint32_t input_ = 0;
};
