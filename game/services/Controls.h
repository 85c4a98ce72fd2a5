#pragma once
#include <array>
#include <string>

#include "platform/input/Input.h"

// The player's key bindings. Each action has a fixed action key that the
// game code reads (A jump, D sprint, 1 2 3 the power-ups, Escape pause) and
// up to four keyboard keys bound to it, kept in the store as key numbers
// under "key<Action><slot>" ("keyJump0"); a slot never written has its
// default. Apply() hands them to the keyboard's key map, so recordings hold
// action keys and the bot's D and A work under any bindings.
class Controls {
 public:
  enum Action { Jump, Sprint, Flash, Magnet, CheckPoint, Pause, kActions };
  static constexpr int kSlots = 4;
  using Slots = std::array<plat::Key, kSlots>;

  static const char* Name(int action);           // "Jump"...
  static plat::Key ActionKey(int action);
  static Slots Defaults(int action);
  static std::string PrefKey(int action, int slot);

  // The stored binding; Unknown for an empty slot. A stored number that is
  // no key, or a reserved key, reads as the default, with one log line.
  static plat::Key Bound(int action, int slot);
  // Stores the key in the slot (Unknown empties it) and applies the
  // bindings. A key bound elsewhere swaps: its old slot takes the key this
  // slot had (or empties, when that key may not go there), and `note`, when
  // given, says so for another action ("D moved from Sprint to Jump; Sprint
  // now has J"). Escape stays the back key and F11 full screen: Escape binds
  // only to pause, F11 nowhere. Returns false when refused.
  static bool Bind(int action, int slot, plat::Key key, std::string* note = nullptr);
  static void ResetDefaults();
  // The first key bound to the action, as a key cap shows it ("A",
  // "Space"); "?" when none is. What every hint names for the action.
  static std::string KeyLabel(int action);
  // `text` with "{Jump}", "{Sprint}"... replaced by the actions' key labels.
  static std::string Hint(const std::string& text);
  // Changes with every binding stored, so a hint on screen knows to redraw.
  static int Version();
  // Store -> key map. Escape always pauses (it is the back key of the menus
  // and ads), whatever the pause slots hold.
  static void Apply();
};
