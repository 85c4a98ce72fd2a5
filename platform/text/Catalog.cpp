#include "platform/text/Catalog.h"

#include <cstdlib>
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

struct State {
  size_t language = 0;
  std::string code = "en";
  std::unordered_map<std::string, std::string> messages;
};
State g_state;
int g_version = 0;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

#ifdef __EMSCRIPTEN__
EM_JS(char*, BrowserLanguages, (), {
  const list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  return stringToNewUTF8(list.join(","));
});
#endif

}  // namespace

const std::vector<Catalog::Language>& Catalog::Languages() {
  static const std::vector<Language> list = {
      {"en", "English", '.'},  {"es", "Español", ','}, {"pt_BR", "Português (Brasil)", ','},
      {"de", "Deutsch", ','},  {"fr", "Français", ','}, {"vi", "Tiếng Việt", ','},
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
  if (index == 0) {
    Reset();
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
  State s;
  s.language = index;
  s.code = code;
  for (PoMessage& m : po.messages)
    if (!m.str.empty() && !m.fuzzy && m.context.empty()) s.messages[m.id] = std::move(m.str);
  g_state = std::move(s);
  ++g_version;
  return true;
}

const std::string& Catalog::Translate(const std::string& english) {
  if (g_state.messages.empty()) return english;
  auto it = g_state.messages.find(english);
  return it == g_state.messages.end() ? english : it->second;
}

std::string Catalog::Match(const std::string& locale) {
  // "de_DE.UTF-8@euro" -> "de_de"; "pt-BR" -> "pt_br".
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : tag)
    if (c == '-') c = '_';
  tag = Lower(tag);
  const std::string lang = tag.substr(0, tag.find('_'));
  if (lang.empty()) return "en";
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
    if (m != "en" || Lower(tag).rfind("en", 0) == 0) return m;
  }
  return "en";
#else
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    const std::string s = v;
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return "en";
    return Match(s);
  }
  return "en";
#endif
}

}  // namespace plat
