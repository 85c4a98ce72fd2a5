/*
 * Keeps the ids of the pointers holding the button and calls an operation only when that list
 * stops or starts being empty. PointerDown and PointerUp ignore repeated and unknown ids, so with
 * ids 1 and 2 down, lifting 1 calls nothing and lifting 2 calls the release. OnDisable ends a hold
 * through ReleaseAll unless the object is destroyed.
 */
#include "platform/ui/UIHoldButton.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"

namespace plat {

void UIHoldButton::Reflect(ClassBuilder<UIHoldButton>& c) {
  c.Field("target", &UIHoldButton::target)
      .Field("pressOperation", &UIHoldButton::pressOperation)
      .Field("releaseOperation", &UIHoldButton::releaseOperation)
      .Field("interactable", &UIHoldButton::interactable);
}

bool UIHoldButton::PointerDown(int pointerId) {
  if (std::find(pointers_.begin(), pointers_.end(), pointerId) != pointers_.end()) return false;
  pointers_.push_back(pointerId);
  if (pointers_.size() > 1) return false;
  Call(pressOperation);
  return true;
}

bool UIHoldButton::PointerUp(int pointerId) {
  auto it = std::find(pointers_.begin(), pointers_.end(), pointerId);
  if (it == pointers_.end()) return false;
  pointers_.erase(it);
  if (!pointers_.empty()) return false;
  Call(releaseOperation);
  return true;
}

void UIHoldButton::ReleaseAll() {
  if (pointers_.empty()) return;
  // Emptied before the call, so an operation that disables this button finds nothing left to
  // release.
  pointers_.clear();
  Call(releaseOperation);
}

void UIHoldButton::OnDisable() {
  // Going away with its scene: the target may already be gone too, and a
  // release would tell nobody anything.
  if (object()->destroyed()) {
    pointers_.clear();
    return;
  }
  ReleaseAll();
}

void UIHoldButton::Call(const std::string& op) {
  if (op.empty()) return;
  SceneObject* t = target ? target : object();
  if (!t || t->destroyed()) return;
  t->CallOperation(op);
}

PLAT_REGISTER(UIHoldButton);

}  // namespace plat
