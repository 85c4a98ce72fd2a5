#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// An on-screen control held down rather than clicked: `pressOperation` is
// called on `target` when the first pointer goes down on it and
// `releaseOperation` when the last pointer holding it goes up, wherever that
// happens. Any pointer presses it (the mouse or any finger, several hold
// buttons at once), independent of the one finger that drives UIButtons, so a
// thumb can hold sprint while the other taps jump. Switched off or hidden
// while held, it lets go and calls the release operation (not when it is
// destroyed: then it lets go silently).
class UIHoldButton : public Component {
 public:
  SceneObject* target = nullptr;  // null: the button's own object
  std::string pressOperation;     // empty: nothing on press
  std::string releaseOperation;   // empty: nothing on release
  bool interactable = true;

  static void Reflect(ClassBuilder<UIHoldButton>& c);

  // Held by at least one pointer (drawn with the pressed look).
  bool pressed() const { return !pointers_.empty(); }

  // Engine side (the UI system): a pointer went down on it / went up. Each
  // returns true when it called an operation.
  bool PointerDown(int pointerId);
  bool PointerUp(int pointerId);
  // Lets go of every pointer (an overlay took the input, the button went away).
  void ReleaseAll();

  void OnDisable() override;

 private:
  void Call(const std::string& op);
  std::vector<int> pointers_;
};

}  // namespace plat
