/*
 * Picks the catalog's language from the stored choice or the system's, and steps through the list,
 * storing each step by its place counted from 1.
 */
#include "game/data/Language.h"

#include <string>

#include "game/data/SaveKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/text/Catalog.h"

using plat::Catalog;
using plat::Prefs;

namespace Language {
namespace {
void Speak(const std::string& code) {
  if (Catalog::language() != code) Catalog::Use(code);
}
}  // namespace

void Apply() {
  const auto& list = Catalog::Languages();
  if (Prefs::HasKey(SaveKeys::kLanguage)) {
    const int stored = Prefs::GetInt(SaveKeys::kLanguage);
    // The lower bound comes first, so a negative number never reaches the cast to size_t.
    if (stored >= 1 && size_t(stored) <= list.size()) {
      Speak(list[size_t(stored - 1)].code);
      return;
    }
    plat::Log::Write("Stored language " + std::to_string(stored) + " is none of ours; using the system's");
  }
  Speak(Catalog::SystemLanguage());
}

void Next() {
  const auto& list = Catalog::Languages();
  size_t at = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (Catalog::language() == list[i].code) at = i;
  // Wraps at the end: with three languages, the last (at 2) leads to index 0, stored as 1.
  const size_t next = (at + 1) % list.size();
  Prefs::SetInt(SaveKeys::kLanguage, int(next + 1));
  Speak(list[next].code);
}

}  // namespace Language
