#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// An on-screen button: a press and a release inside it (mouse or the first
// finger down) call `operation` on every behaviour of `target` that has it,
// with `argument` when hasArgument. A button that is not interactable still
// covers what lies under it but does nothing.
class UIButton : public Component {
 public:
  SceneObject* target = nullptr;  // null: the button's own object
  std::string operation;
  int argument = 0;
  bool hasArgument = true;
  bool interactable = true;

  static void Reflect(ClassBuilder<UIButton>& c);

  // Calls the bound operation now (what a completed click does).
  void Click();
  // Held down by the pointer that drives buttons (drawn darker and smaller).
  bool pressed() const { return pressed_; }

 private:
  friend class UISystem;
  bool pressed_ = false;
};

}  // namespace plat
