#pragma once
#include <map>
#include <utility>

#include "platform/input/Input.h"

namespace plat {

// The inputs of a game controller, as SDL's controller mapping names them
// for any pad it knows (south = A on most pads, cross on others).
enum class PadInput {
  South, East, West, North, Back, Start,
  LeftShoulder, RightShoulder, LeftTrigger, RightTrigger,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Other
};

// The key a pad input stands for: the face buttons south and east and the
// pad's up jump (A), the shoulders, triggers and the west button sprint (D),
// Start pauses (Escape). Unknown for inputs the game does not use.
Key KeyForPadInput(PadInput in);
// The same while a panel is steered by keys (KeyMap::navigating): the d-pad
// sends the arrows, south Return, east and Start Escape.
Key NavigationKeyForPadInput(PadInput in);

// Turns pad inputs into key events of the one input layer, so a run played
// on a controller records and replays like one played on the keyboard. A key
// goes down with the first input held for it and up with the last released,
// across every connected pad.
class GamePadKeys {
 public:
  void Set(int pad, PadInput in, bool down);
  // Analogue trigger position 0..1: held from 0.5 up, released below 0.25.
  void SetTrigger(int pad, PadInput in, float value);
  // The pad went away: everything it held is released.
  void ReleasePad(int pad);
  void Clear() { held_.clear(); }

 private:
  int HeldFor(Key k) const;
  // Per input held: the key it went down as (it goes up as that key).
  std::map<std::pair<int, PadInput>, Key> held_;
};

}  // namespace plat
