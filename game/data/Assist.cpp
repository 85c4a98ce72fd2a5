/*
 * Serves the settings from one in-memory copy, g_values, backed by the store. Load builds a fresh
 * set and swaps it in whole; the getters read only the copy, and the setters write the store and
 * then the copy. Reduced motion and larger text are also handed on to the platform, both on
 * loading and on a change.
 */
#include "game/data/Assist.h"

#include <iterator>
#include <string>

#include "game/data/SaveKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Motion.h"
#include "platform/ui/UIRoomy.h"

using plat::Prefs;

namespace Assist {
namespace {
// The defaults are the state with everything off, which the getters give until Load has run.
struct Values {
  int speed = 100;
  bool practice = false, sprintToggle = false, oneButton = false;
  bool reducedMotion = false;
  bool highContrast = false;
  bool largerText = false;
};
Values g_values;

// Only a stored 1 is on; any other number reads as off.
bool On(const char* key) { return Prefs::GetInt(key) == 1; }
// copy refers to the field in g_values, so the getters see the change without another Load.
void Store(const char* key, bool on, bool& copy) {
  Prefs::SetInt(key, on ? 1 : 0);
  copy = on;
}
}  // namespace

void Load() {
  Values v;
  if (Prefs::HasKey(SaveKeys::kGameSpeed)) {
    const int stored = Prefs::GetInt(SaveKeys::kGameSpeed);
    // Only an exact entry of kSpeeds is taken: a stored 85 is logged and v.speed stays 100.
    bool known = false;
    for (int s : kSpeeds) known = known || s == stored;
    if (known) v.speed = stored;
    else plat::Log::Write("Stored game speed " + std::to_string(stored) + " is none of 100, 90, 80, 70; playing at 100");
  }
  v.practice = On(SaveKeys::kPractice);
  v.sprintToggle = On(SaveKeys::kSprintToggle);
  v.oneButton = On(SaveKeys::kOneButton);
  v.reducedMotion = On(SaveKeys::kReducedMotion);
  v.highContrast = On(SaveKeys::kHighContrast);
  v.largerText = On(SaveKeys::kLargerText);
  g_values = v;
  plat::Motion::SetReduced(v.reducedMotion);
  plat::Roomy::SetChosen(v.largerText);
}

int SpeedPercent() { return g_values.speed; }
bool Practice() { return g_values.practice; }
bool SprintToggle() { return g_values.sprintToggle; }
bool OneButton() { return g_values.oneButton; }
// The comfort settings are left out on purpose, as they do not make a run easier.
bool AnyOn() { return g_values.speed != 100 || g_values.practice || g_values.sprintToggle || g_values.oneButton; }
bool ReducedMotion() { return g_values.reducedMotion; }
bool HighContrast() { return g_values.highContrast; }
void SetHighContrast(bool on) { Store(SaveKeys::kHighContrast, on, g_values.highContrast); }
bool LargerText() { return g_values.largerText; }

void NextSpeed() {
  int next = kSpeeds[0];
  // Stops before the last entry, so 70 finds no match and next stays at 100; 90 gives 80.
  for (size_t i = 0; i + 1 < std::size(kSpeeds); ++i)
    if (kSpeeds[i] == g_values.speed) next = kSpeeds[i + 1];
  Prefs::SetInt(SaveKeys::kGameSpeed, next);
  g_values.speed = next;
}
void SetPractice(bool on) { Store(SaveKeys::kPractice, on, g_values.practice); }
void SetSprintToggle(bool on) { Store(SaveKeys::kSprintToggle, on, g_values.sprintToggle); }
void SetOneButton(bool on) { Store(SaveKeys::kOneButton, on, g_values.oneButton); }
void SetReducedMotion(bool on) {
  Store(SaveKeys::kReducedMotion, on, g_values.reducedMotion);
  plat::Motion::SetReduced(on);
}

void SetLargerText(bool on) {
  Store(SaveKeys::kLargerText, on, g_values.largerText);
  plat::Roomy::SetChosen(on);
}

}  // namespace Assist
