/*
 * The player's bindings live in the preference store, and everything here reads them through
 * Bound, which replaces a bad stored number with the default. Bind and ResetDefaults write the
 * store first, then raise version_ and call Apply, which rebuilds the keyboard map from what Bound
 * returns. Polling and the hints depend on that order: input is asked by fixed stream key, while
 * KeyLabel and Hint read the store. The tables are all indexed by Action, so a new action needs an
 * entry in each, in enum order.
 */
#include "game/data/SaveKeys.h"
#include "game/services/Controls.h"

#include "platform/core/Log.h"
#include "platform/input/KeyMap.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/text/Catalog.h"

using plat::Key;
using plat::Prefs;

namespace {
constexpr const char* kNames[Controls::kActions] = {"Jump", "Sprint", "Flash", "Magnet", "CheckPoint", "Pause"};
constexpr const char* kLabels[Controls::kActions] = {plat::N_("Jump"),   plat::N_("Sprint"),      plat::N_("Flash"),
                                                     plat::N_("Magnet"), plat::N_("Check point"), plat::N_("Pause")};
// Fixed whatever the player binds; Apply maps the player's keys onto these.
constexpr Key kActionKeys[Controls::kActions] = {Key::A, Key::D, Key::Num1, Key::Num2, Key::Num3, Key::Escape};
const Controls::Slots kDefaults[Controls::kActions] = {
    {Key::A, Key::Space, Key::W, Key::Up},
    {Key::D, Key::Right, Key::Shift, Key::Unknown},
    {Key::Num1, Key::Unknown, Key::Unknown, Key::Unknown},
    {Key::Num2, Key::Unknown, Key::Unknown, Key::Unknown},
    {Key::Num3, Key::Unknown, Key::Unknown, Key::Unknown},
    {Key::Escape, Key::P, Key::Unknown, Key::Unknown},
};
constexpr const char* kOperations[Controls::kActions] = {"Jump",       "StartSprint",    "FlashItem",
                                                        "MagnetItem", "CheckPointItem", "PauseGame"};
int version_ = 0;
// Scripts may name an action wherever they name a key.
const bool named [[maybe_unused]] = [] {
  // Runs during static initialization; both tables are constexpr, so they are already filled
  // whatever the order of the source files.
  for (int a = 0; a < Controls::kActions; ++a) plat::KeyMap::NameAction(kNames[a], kActionKeys[a]);
  return true;
}();
bool ValidAction(int a) { return a >= 0 && a < Controls::kActions; }
bool ValidSlot(int s) { return s >= 0 && s < Controls::kSlots; }
// Unknown passes here, so callers that treat an empty slot differently test for it first.
bool Allowed(int action, Key k) {
  if (k == Key::F11) return false;
  if (k == Key::Escape) return action == Controls::Pause;
  return true;
}
}  // namespace

// Rebinding does not change what is polled: with Space pressed for a jump, this still asks for
// Key::A, which the map from Apply delivers.
bool Controls::WentDown(Action a) { return plat::Input::KeyWentDown(StreamKey(a)); }
bool Controls::Held(Action a) { return plat::Input::KeyHeld(StreamKey(a)); }
bool Controls::WentUp(Action a) { return plat::Input::KeyWentUp(StreamKey(a)); }
Key Controls::StreamKey(Action a) { return ActionKey(a); }
const char* Controls::Operation(Action a) { return ValidAction(a) ? kOperations[a] : ""; }

const char* Controls::Name(int action) { return ValidAction(action) ? kNames[action] : ""; }
const char* Controls::Label(int action) { return ValidAction(action) ? kLabels[action] : ""; }
Key Controls::ActionKey(int action) { return ValidAction(action) ? kActionKeys[action] : Key::Unknown; }
Controls::Slots Controls::Defaults(int action) { return ValidAction(action) ? kDefaults[action] : Slots{}; }
// Checks neither argument; Bound and Bind validate both before calling it.
std::string Controls::PrefKey(int action, int slot) { return SaveKeys::KeyBindingKey(Name(action), slot); }

Key Controls::Bound(int action, int slot) {
  if (!ValidAction(action) || !ValidSlot(slot)) return Key::Unknown;
  const Key fallback = kDefaults[action][size_t(slot)];
  const std::string key = PrefKey(action, slot);
  // HasKey separates a slot never written, which has its default, from one the player emptied,
  // which is stored as 0.
  if (!Prefs::HasKey(key)) return fallback;
  const int v = Prefs::GetInt(key);
  if (v == 0) return Key::Unknown;
  // The range is tested before the cast to Key. Allowed also catches a real key in the wrong
  // place, such as Escape stored for Jump.
  if (v < 0 || v >= int(Key::Count) || !Allowed(action, Key(v))) {
    plat::Log::Write("Key binding " + key + " holds " + std::to_string(v) + ", not a key for it; using the default");
    return fallback;
  }
  return Key(v);
}

bool Controls::Bind(int action, int slot, Key key, plat::Message* note) {
  if (!ValidAction(action) || !ValidSlot(slot)) return false;
  if (key != Key::Unknown && !Allowed(action, key)) return false;
  const Key old = Bound(action, slot);
  // The old key is read before any write, because the loop may hand it to another slot. Setting
  // the key the slot already has skips the search but is still stored.
  if (key != Key::Unknown && key != old)
    for (int a = 0; a < kActions; ++a)
      for (int s = 0; s < kSlots; ++s) {
        // Bound also reports defaults, so a key clashes even if its slot was never written. From
        // the defaults, binding D to Jump's slot 0 finds it in Sprint's slot 0, which takes A in
        // exchange. Binding D to Pause's slot 0 instead empties Sprint's slot, since Escape may
        // not go there.
        if ((a == action && s == slot) || Bound(a, s) != key) continue;
        // A swap, unless the old key may not go there or is there already.
        bool swap = old != Key::Unknown && Allowed(a, old);
        for (int t = 0; t < kSlots && swap; ++t) swap = Bound(a, t) != old;
        Prefs::SetInt(PrefKey(a, s), swap ? int(old) : 0);
        // The shorter text has no {3}, so the empty last word is not shown.
        if (note && a != action) {
          *note = plat::Message(swap ? plat::N_("{0} moved from {1} to {2}; {1} now has {3}")
                                     : plat::N_("{0} moved from {1} to {2}"))
                      .Word(plat::KeyName(key))
                      .Word(Label(a))
                      .Word(Label(action))
                      .Word(swap ? plat::KeyName(old) : "");
        }
      }
  // Must come before Apply, which reads this slot back from the store.
  Prefs::SetInt(PrefKey(action, slot), int(key));
  ++version_;
  Apply();
  return true;
}

// Slots are tried from 0 up, so the label changes when an earlier slot is filled or emptied.
std::string Controls::KeyLabel(int action) {
  for (int s = 0; s < kSlots; ++s)
    if (Key k = Bound(action, s); k != Key::Unknown) return plat::KeyName(k);
  return "?";
}

std::string Controls::Hint(const std::string& text, bool pad) {
  // A controller's own buttons for the actions it has; the power-ups keep their keys.
  static constexpr const char* kPad[kActions] = {"A", "RB", nullptr, nullptr, nullptr, "Start"};
  std::string out = text;
  for (int a = 0; a < kActions; ++a) {
    const std::string tag = std::string("{") + kNames[a] + "}";
    // The search resumes after the inserted label, so a label is never searched for the same tag
    // again. In "{Jump} to jump" six characters become "A" and the search goes on from position 1.
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at)) {
      const std::string label = pad && kPad[a] ? kPad[a] : plat::Catalog::Translate(KeyLabel(a));
      out.replace(at, tag.size(), label);
      at += label.size();
    }
  }
  return out;
}

int Controls::Version() { return version_; }

void Controls::ResetDefaults() {
  // Writes every slot, the empty ones included, directly instead of through Bind, so no swaps
  // happen on the way and the map is rebuilt once.
  for (int a = 0; a < kActions; ++a)
    for (int s = 0; s < kSlots; ++s) Prefs::SetInt(PrefKey(a, s), int(kDefaults[a][size_t(s)]));
  ++version_;
  Apply();
}

void Controls::Apply() {
  std::vector<Key> actionKeys(std::begin(kActionKeys), std::end(kActionKeys));
  plat::KeyMap::SetActionKeys(actionKeys);
  // Clears every key first, or a key the player has just unbound would go on acting.
  for (int k = 1; k < int(Key::Count); ++k) plat::KeyMap::Bind(Key(k), Key::Unknown);
  for (int a = 0; a < kActions; ++a)
    for (int s = 0; s < kSlots; ++s)
      if (Key k = Bound(a, s); k != Key::Unknown) plat::KeyMap::Bind(k, kActionKeys[a]);
  // Comes last because the clearing loop removed Escape too, and the pause slots may not bring it
  // back.
  plat::KeyMap::Bind(Key::Escape, Key::Escape);
}
