#pragma once
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace plat {

// The keyboard's bindings. A key the player presses is turned into the key
// of the action it is bound to before it enters the input queue, so
// recordings, replays, scripts and drivers only ever see action keys: a run
// replays the same whatever bindings the replaying store holds. Pads queue
// action keys themselves and do not pass through here.
class KeyMap {
 public:
  // From now on `physical` stands for `action`; Unknown takes the binding off.
  static void Bind(Key physical, Key action);
  // Keys that only mean what is bound to them: unbound, they do nothing.
  // Every other unbound key stands for itself.
  static void SetActionKeys(const std::vector<Key>& keys);
  // No bindings, no action keys, no capture (every new app).
  static void Clear();

  // The game's actions by name ("Jump"), each with the key it travels as in
  // the input stream: scripts may name an action wherever they name a key.
  // Named once at start-up; kept across apps.
  static void NameAction(const std::string& name, Key streamKey);
  // A key's name ("D", "Escape") or an action's ("Sprint", "Pause"), either
  // case; Unknown for neither.
  static Key Named(const std::string& name);
  static Key Translate(Key physical);

  // The keyboard's entry point (window key events). Several keys bound to
  // one action hold it until the last of them is released; a key goes up as
  // the action it went down as, even if the bindings changed meanwhile.
  static void FromKeyboard(Key physical, bool down);

  // While a panel is steered by keys (a list with a focus), the arrows stand
  // for themselves and Return and Space for Return, whatever they are bound
  // to; a pad's d-pad sends the arrows, its south button Return and its east
  // button Escape (GamePadKeys). A key held across the switch goes up as it
  // went down.
  static void SetNavigating(bool on);
  static bool navigating();

  // The next key pressed is taken for a rebinding instead of being queued
  // (its release is swallowed too).
  static void BeginCapture();
  static void CancelCapture();
  static bool capturing();
  // The key a capture took, once; Unknown while none.
  static Key TakeCaptured();
};

}  // namespace plat
