/*
 * Binds the button's fields by name and turns a click into a named operation call on the target
 * object.
 */
#include "platform/ui/UIButton.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace plat {

void UIButton::Reflect(ClassBuilder<UIButton>& c) {
  c.Field("target", &UIButton::target)
      .Field("operation", &UIButton::operation)
      .Field("argument", &UIButton::argument)
      .Field("hasArgument", &UIButton::hasArgument)
      .Field("interactable", &UIButton::interactable);
}

void UIButton::Click() {
  SceneObject* t = target ? target : object();
  if (operation.empty()) {
    Log::Write("Button " + object()->Path() + " has no operation");
    return;
  }
  if (t->destroyed()) return;
  // Without hasArgument the call receives nullopt, which stays distinct from an argument of 0.
  t->CallOperation(operation, hasArgument ? std::optional<int>(argument) : std::nullopt);
}

PLAT_REGISTER(UIButton);

}  // namespace plat
