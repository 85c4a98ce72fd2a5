#pragma once
#include <map>
#include <optional>

#include "platform/core/EngineSystem.h"
#include "platform/input/Input.h"

namespace plat {

class UIButton;
class UIHoldButton;

// Draws the canvases and turns pointer events into button clicks and presses
// on colliders. Runs its input in Simulate, before the behaviours' frame
// calls, so a click's effects are seen by the same frame.
//
// A press goes to the top-most UI target under it; the nearest button at or
// above that target (an icon inside a button still presses the button) is
// held until the same pointer is released, and fires if the release lands on
// the same button. A press with no UI target under it goes to the colliders
// at that world point (OnPointerPress of every component of their objects).
// Every touch finger is its own pointer; only the first one down drives
// buttons, so a second finger neither presses nor releases them. Hold
// buttons (UIHoldButton) take every pointer: each finger holds the one it
// went down on until that finger goes up.
class UISystem : public EngineSystem {
 public:
  void Start(Engine& app) override;
  void Simulate(Engine& app, float scaledDelta) override;
  void Shutdown(Engine& app) override;
  // A UI object: the centre of its rect; a collider object: the centre of its
  // world bounds through the main camera.
  std::optional<Vec2> ScreenPointOf(Engine& app, SceneObject* o) override;
  // Pointer presses of this step that found no UI target under them (they
  // went to the colliders, or to nothing): a tap on the open screen.
  static int OpenPresses();

 private:
  void Press(Engine& app, const InputEvent& e);
  void Release(Engine& app, const InputEvent& e);
  void PressColliders(Engine& app, Vec2 screenPoint);
  void SetPressed(UIButton* b);
  void ReleaseHeld();

  int screenPass_ = -1;
  int worldPass_ = -1;
  int driver_ = -1;             // pointer that drives buttons, -1 none
  UIButton* pressed_ = nullptr;  // held by the driver
  std::map<int, UIHoldButton*> held_;  // pointer -> the hold button it went down on
};

}  // namespace plat
