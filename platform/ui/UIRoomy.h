#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// The roomy layout: the UI laid out for thumbs and for larger text. On a
// phone (the page's pointer is coarse or it is under 1000 CSS px wide) or
// with larger text chosen, every text is drawn at least kTextScale times
// its size and never under kLeastText reference pixels (12 CSS px on a
// phone held sideways, where a reference pixel is about 0.36 CSS px), and
// objects that carry a UIRoomy take its rect, offset and visibility, so
// panels reflow into bigger rows and pages of their own. The scene
// generators write both layouts; nothing else chooses per panel.
class Roomy {
 public:
  static constexpr float kTextScale = 1.25f;
  static constexpr int kLeastText = 34;

  static bool On();
  // The device asks for it (a phone-sized or touch-first page).
  static void SetDevice(bool phone);
  // The player chose larger text.
  static void SetChosen(bool larger);
  // A replay takes the layout its recording names, and a run being recorded
  // keeps the one it began with: 1 roomy, 0 not, -1 follows the above again.
  static void Lock(int layout);
  // Counts changes of On(): what placed itself for the layout does so again.
  static uint64_t changes();
  // Back to a new app's state: neither asked for, nothing locked.
  static void Reset();

  // The size a text of `fontSize` is drawn at in the layout now
  // (`roomySize` > 0: the size the generator chose for the roomy layout).
  static int TextSize(int fontSize, int roomySize = 0);
};

// One object's place in the roomy layout. With `rect`, its UIRect's anchors,
// pivot and size are these; `shift` is added to its local position (so
// tweens that move it still do); `show` "roomy" keeps it out of the default
// layout and "default" out of the roomy one (not drawn, not hit). A text's
// `fontSize` here, when set, is its size in the roomy layout, and `wrap`
// breaks its lines to fit there.
class UIRoomy : public Component {
 public:
  bool rect = false;
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  Vec2 shift;
  int fontSize = 0;
  // A text breaks its lines at spaces to fit its box's width (a reflowed
  // description that had one long line).
  bool wrap = false;
  std::string show;  // "" both, "roomy", "default"

  static void Reflect(ClassBuilder<UIRoomy>& c);

  // Whether an object is part of the layout now.
  static bool Shown(const SceneObject& o);
};

}  // namespace plat
