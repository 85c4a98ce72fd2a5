#pragma once
#include <string>
#include <vector>

#include "platform/core/Words.h"

namespace plat {

// The language the game speaks. Texts are written in English in the code and
// the scene files; a catalog (assets/locale/<code>.po, gettext's format) gives
// each its translation. UI texts and toasts are looked up as they are drawn,
// so a text field keeps its English words (scripts and tests read those) and
// a change of language shows at the next frame. A text without a
// translation shows as written: numbers, key names, a message missing from
// a catalog.
class Catalog {
 public:
  struct Language {
    const char* code;  // "en", "pt_BR": the catalog's file name
    const char* name;  // in its own words: "Deutsch"
    char decimal;      // the decimal separator of its numbers
    const char* group;  // between groups of three digits (UTF-8)
    int leastGrouped;   // the fewest digits a number has before it is grouped
  };
  static const std::vector<Language>& Languages();

  // Switches to a language of Languages() (its catalog read; faults logged,
  // one line each); false and English for any other code or a catalog that
  // cannot be read.
  static bool Use(const std::string& code);
  static const std::string& language();
  static const Language& current();

  // The translation of an English text, or the text itself.
  static const std::string& Translate(const std::string& english);
  // A text as it is drawn: its translation; a text with none that is only a
  // number, a clock or a count ("1234", "01:05.43", "x12", "70 %") in the
  // language's form of numbers; any other text as written.
  static std::string Shown(const std::string& english);
  // A whole number in the language's form: 1,234 / 1.234 / 1 234.
  static std::string Number(long long n);
  // Every number of a number-only text in the language's form (see Shown);
  // other texts come back unchanged.
  static std::string Numbers(const std::string& text);

  // The language of Languages() that a system locale or a browser's language
  // tag asks for ("de_DE.UTF-8", "pt-BR", "fr"): the exact one, else the
  // first with its language part ("pt_PT" -> "pt_BR"); "en" when none.
  static std::string Match(const std::string& locale);
  // The system's choice: LC_ALL, LC_MESSAGES, LANG (the first set, "C" and
  // "POSIX" meaning none); in a browser, navigator.languages in its order.
  static std::string SystemLanguage();

  // Changes with every switch of language, so texts made from a
  // translation know when to be made again.
  static int version();

  // English, nothing loaded (every new app).
  static void Reset();
};

inline const std::string& Tr(const std::string& english) { return Catalog::Translate(english); }

}  // namespace plat
