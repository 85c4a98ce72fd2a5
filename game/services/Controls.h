#pragma once
#include <array>
#include <string>

#include "platform/input/Input.h"
#include "platform/text/Message.h"

// The controls layer: the one vocabulary of what the player does, `Action`
// (run and sprint, jump, each power-up, pause), and the player's key
// bindings for it.
//
// Every source speaks it. An action travels through the input layer as its
// stream key (A jump, D sprint, 1 2 3 the power-ups, Escape pause): the
// keyboard's bindings turn the keys pressed into it, pads send it, scripts
// name the action or the key, recordings hold it (so old ones replay as they
// were) and the bots press it. Game code asks WentDown/Held/WentUp of the
// action, never of a key. The on-screen buttons call the action's operation
// (Operation), which does what the key does.
//
// Each action has up to four keyboard keys, kept in the store as key numbers
// under "key<Action><slot>" ("keyJump0"); a slot never written has its
// default. Apply() hands them to the keyboard's key map.
class Controls {
 public:
  enum Action { Jump, Sprint, Flash, Magnet, CheckPoint, Pause, kActions };

  // This step's input for the action, from any source.
  static bool WentDown(Action a);
  static bool Held(Action a);
  static bool WentUp(Action a);
  // The key the action travels as in the input stream.
  static plat::Key StreamKey(Action a);
  // The operation its on-screen button calls (the sprint's on press; its
  // release calls "StopSprint"): "Jump", "StartSprint", "FlashItem",
  // "MagnetItem", "CheckPointItem", "PauseGame".
  static const char* Operation(Action a);
  static constexpr int kSlots = 4;
  using Slots = std::array<plat::Key, kSlots>;

  static const char* Name(int action);           // "Jump"... as scripts name it
  static const char* Label(int action);          // "Check point": as a player reads it, in English
  static plat::Key ActionKey(int action);        // StreamKey, by number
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
  static bool Bind(int action, int slot, plat::Key key, plat::Message* note = nullptr);
  static void ResetDefaults();
  // The first key bound to the action, as a key cap shows it ("A",
  // "Space"); "?" when none is. What every hint names for the action.
  static std::string KeyLabel(int action);
  // `text` with "{Jump}", "{Sprint}"... replaced by the actions' key labels,
  // worded keys ("Space") in the player's language; with `pad`, by a
  // controller's buttons where it has one for the action
  // (platform/input/GamePad.h: A jumps, the shoulders sprint, Start pauses).
  static std::string Hint(const std::string& text, bool pad = false);
  // Changes with every binding stored, so a hint on screen knows to redraw.
  static int Version();
  // Store -> key map. Escape always pauses (it is the back key of the menus
  // and ads), whatever the pause slots hold.
  static void Apply();
};
