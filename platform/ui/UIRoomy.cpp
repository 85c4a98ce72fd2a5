/*
 * Keeps one shared answer to whether the roomy layout is in use. The setters store their input and
 * then recompute it, so the change count moves only when the result really flips.
 */
#include "platform/ui/UIRoomy.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"

namespace plat {
namespace {
struct RoomyState {
  bool device = false, chosen = false;
  int lock = -1;
  bool on = false;
  uint64_t changes = 0;
};
RoomyState& State() {
  static RoomyState s;
  return s;
}
void Update() {
  RoomyState& s = State();
  // A lock of 0 or 1 overrides both requests, which are still stored and count again once it is
  // lifted.
  const bool on = s.lock >= 0 ? s.lock == 1 : (s.device || s.chosen);
  if (on != s.on) {
    s.on = on;
    ++s.changes;
  }
}
}  // namespace

bool Roomy::On() { return State().on; }
void Roomy::SetDevice(bool phone) {
  State().device = phone;
  Update();
}
void Roomy::SetChosen(bool larger) {
  State().chosen = larger;
  Update();
}
void Roomy::Lock(int layout) {
  State().lock = layout < 0 ? -1 : (layout ? 1 : 0);
  Update();
}
uint64_t Roomy::changes() { return State().changes; }
void Roomy::Reset() {
  RoomyState& s = State();
  s.device = s.chosen = false;
  s.lock = -1;
  // The change count is kept, and goes up if this turns the layout off.
  Update();
}

int Roomy::TextSize(int fontSize, int roomySize) {
  if (!On()) return fontSize;
  if (roomySize > 0) return std::max(roomySize, kLeastText);
  // Size 40 becomes 50, while 24 becomes 30 and is raised to 34.
  return std::max(int(std::lround(float(fontSize) * kTextScale)), kLeastText);
}

void UIRoomy::Reflect(ClassBuilder<UIRoomy>& c) {
  c.Field("rect", &UIRoomy::rect)
      .Field("anchorMin", &UIRoomy::anchorMin)
      .Field("anchorMax", &UIRoomy::anchorMax)
      .Field("pivot", &UIRoomy::pivot)
      .Field("size", &UIRoomy::size)
      .Field("shift", &UIRoomy::shift)
      .Field("fontSize", &UIRoomy::fontSize)
      .Field("wrap", &UIRoomy::wrap)
      .Field("show", &UIRoomy::show);
}

bool UIRoomy::Shown(const SceneObject& o) {
  const UIRoomy* r = o.Get<UIRoomy>();
  if (!r || r->show.empty() || !r->enabled()) return true;
  // An unrecognised `show` value appears in both layouts.
  return Roomy::On() ? r->show != "default" : r->show != "roomy";
}

PLAT_REGISTER(UIRoomy);

}  // namespace plat
