#pragma once
#include <cstdint>

namespace plat {

// What the player holds: keys (with a mouse: a desktop), a touch screen, or
// a game controller. Hints, captions and key caps follow the last one used,
// so a phone says "hold to run" and a keyboard shows its keys.
enum class InputKind : uint8_t { Keys, Touch, Pad };

// The input in hand, from live events only (the window's event pump): a
// replayed or scripted run plays its recorded events without changing it,
// and the words it shows never steer a run.
class InputDevice {
 public:
  static InputKind Last();
  // A key was pressed on a keyboard this session (key bindings mean
  // something to this player); true from the start on a desktop.
  static bool KeyboardUsed();
  // Counts changes of Last() or KeyboardUsed(): a label refreshes when it moves.
  static uint32_t Generation();

  // The pump reports each live key, mouse click, finger and pad press.
  static void Used(InputKind k);
  // Before any input: the machine's guess (a page on a phone: touch).
  static void Reset(InputKind guess);
};

}  // namespace plat
