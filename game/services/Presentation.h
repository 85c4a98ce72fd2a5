#pragma once
#include <string>

// What the player sees and hears of an event comes after the event's state
// change. A piece of it that the scene lacks (a sound slot, a sprite, a HUD
// text) is skipped and said once, so it never stops the rest.
namespace Presentation {

// Logs "<what> is missing; shown without it" the first time `what` is named.
void Missing(const std::string& what);

// `p`, or nothing with Missing(what).
template <class T>
T* Need(T* p, const char* what) {
  if (!p) Missing(what);
  return p;
}

}  // namespace Presentation
