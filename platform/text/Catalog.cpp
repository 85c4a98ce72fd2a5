/*
 * Holds the language in use as one process-wide state and answers every text lookup from it. Use
 * reads a .po file through ParsePo, builds a new map from English to translation and swaps it in
 * whole; Reset swaps in plain English. Translate searches that map, and Shown falls back on
 * Numbers, which rewrites digits with the current language's separators. Each swap raises a
 * counter, by which callers can tell that texts they made earlier are stale. Match turns a locale
 * tag into a listed code, and SystemLanguage feeds it from the environment or the browser.
 */
#include "platform/text/Catalog.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"
#include "platform/text/PoFile.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace plat {
namespace {

// The defaults describe English, so a fresh State is all that Reset needs. `language` is an index
// into Languages() and must name the same entry as `code`.
struct State {
  size_t language = 0;
  std::string code = "en";
  std::unordered_map<std::string, std::string> messages;
};
State g_state;
// Kept outside State: if a reset took it back to 0, a text made under an earlier version could
// wrongly pass as current.
int g_version = 0;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

#ifdef __EMSCRIPTEN__
// The string is allocated on the C heap, so the caller has to free it.
EM_JS(char*, BrowserLanguages, (), {
  const list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  return stringToNewUTF8(list.join(","));
});
// The page words its own covers and notices (loading, errors, saves) in the
// language the game speaks, this visit and at the start of the next.
EM_JS(void, TellPage, (const char* code), {
  const c = UTF8ToString(code);
  window.mdLanguage = c;
  try { localStorage.setItem('mdLanguage', c); } catch (e) {}
});
#endif

void Spoken(const char* code) {
#ifdef __EMSCRIPTEN__
  TellPage(code);
#else
  (void)code;
#endif
}

}  // namespace

const std::vector<Catalog::Language>& Catalog::Languages() {
  // English must stay at index 0, which State's default and the shortcut in Use rely on. Order
  // also decides which entry Match picks when only the language part fits.
  static const std::vector<Language> list = {
      // Spanish groups from five digits (2024, 12.345); French uses a narrow no-break space.
      {"en", "English", '.', ",", 4},
      {"es", "Español", ',', ".", 5},
      {"pt_BR", "Português (Brasil)", ',', ".", 4},
      {"de", "Deutsch", ',', ".", 4},
      {"fr", "Français", ',', "\u202f", 4},
      {"vi", "Tiếng Việt", ',', ".", 4},
  };
  return list;
}

void Catalog::Reset() {
  g_state = State{};
  ++g_version;
}

int Catalog::version() { return g_version; }

const std::string& Catalog::language() { return g_state.code; }
const Catalog::Language& Catalog::current() { return Languages()[g_state.language]; }

bool Catalog::Use(const std::string& code) {
  const auto& list = Languages();
  size_t index = list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (code == list[i].code) index = i;
  if (index == list.size()) {
    Log::Write("No language " + code + "; speaking English");
    Reset();
    return false;
  }
  // The source texts are English already, so no catalog is read and the empty map lets them
  // through.
  if (index == 0) {
    Reset();
    Spoken("en");
    return true;
  }
  const std::string path = AssetLibrary::Get().FindFile("locale/" + code, {".po"});
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    Log::Write("The catalog of " + code + " could not be read; speaking English");
    Reset();
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  PoFile po = ParsePo(buffer.str());
  for (const std::string& e : po.errors) Log::Write("Catalog " + code + ", " + e);
  // Filled aside, so lookups keep the old language until the new one is complete.
  State s;
  s.language = index;
  s.code = code;
  // Lookup goes by the English text alone, so messages that carry a context are left out. If an id
  // occurs twice, the later translation wins.
  for (PoMessage& m : po.messages)
    if (!m.str.empty() && !m.fuzzy && m.context.empty()) s.messages[m.id] = std::move(m.str);
  // This frees the old map's strings: a reference that Translate returned from it does not outlive
  // the switch.
  g_state = std::move(s);
  ++g_version;
  Spoken(list[index].code);
  return true;
}

// On a miss the result is the argument itself, so it lives only as long as the caller's string.
const std::string& Catalog::Translate(const std::string& english) {
  if (g_state.messages.empty()) return english;
  auto it = g_state.messages.find(english);
  return it == g_state.messages.end() ? english : it->second;
}

std::string Catalog::Shown(const std::string& english) {
  const std::string& t = Translate(english);
  // Comparing addresses, not words, tells a miss from a translation that happens to be spelled
  // like the English.
  return &t != &english ? t : Numbers(english);
}

namespace {
std::string Grouped(const std::string& digits, const Catalog::Language& l) {
  // With 1234, Spanish (least 5) keeps "1234" while English (least 4) goes on to "1,234".
  if (int(digits.size()) < l.leastGrouped) return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three: 12345 gets
    // one at i = 2, with three left, giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += l.group;
    out += digits[i];
  }
  return out;
}
}  // namespace

std::string Catalog::Number(long long n) {
  // Negated as unsigned, because the lowest long long has no positive counterpart and negating it
  // directly would overflow.
  const unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  return (n < 0 ? "-" : "") + Grouped(std::to_string(magnitude), current());
}

std::string Catalog::Numbers(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (!std::strchr(".:+-x% /", c)) return text;
  }
  if (!digit) return text;
  const Language& l = current();
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // A clock's fields ("01:05") are never grouped.
    const bool clockField = (i > 0 && text[i - 1] == ':') || (j < text.size() && text[j] == ':');
    out += clockField ? text.substr(i, j - i) : Grouped(text.substr(i, j - i), l);
    i = j;
    // Digits after the point are copied without grouping: "1234.5678" becomes "1.234,5678" in
    // German. A point with no digit after it is copied as it stands.
    if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      out += l.decimal;
      size_t k = ++i;
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      out += text.substr(i, k - i);
      i = k;
    }
  }
  return out;
}

std::string Catalog::Match(const std::string& locale) {
  // "de_DE.UTF-8@euro" -> "de_de"; "pt-BR" -> "pt_br".
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : tag)
    if (c == '-') c = '_';
  tag = Lower(tag);
  const std::string lang = tag.substr(0, tag.find('_'));
  if (lang.empty()) return "en";
  // The whole list is tried for an exact tag first, so an earlier entry sharing only the language
  // part cannot win over it.
  for (const Language& l : Languages())
    if (Lower(l.code) == tag) return l.code;
  for (const Language& l : Languages()) {
    const std::string code = Lower(l.code);
    if (code.substr(0, code.find('_')) == lang) return l.code;
  }
  return "en";
}

std::string Catalog::SystemLanguage() {
#ifdef __EMSCRIPTEN__
  char* joined = BrowserLanguages();
  std::string all = joined ? joined : "";
  std::free(joined);
  std::stringstream list(all);
  for (std::string tag; std::getline(list, tag, ',');) {
    const std::string m = Match(tag);
    // Match says "en" both for English and for no match, so the tag itself decides: "ja,de" moves
    // on to "de", while "en-GB,de" stops at English.
    if (m != "en" || Lower(tag).rfind("en", 0) == 0) return m;
  }
  return "en";
#else
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to nothing counts as unset, and the next one is asked.
    if (!v || !*v) continue;
    const std::string s = v;
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return "en";
    return Match(s);
  }
  return "en";
#endif
}

}  // namespace plat
