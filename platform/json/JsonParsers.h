#pragma once
// Inside the JSON reader: its two parsers, apart, for the tests and the
// benchmark that hold one against the other. Everything else calls ParseJson.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace plat {

// simdjson's reader, which ParseJson tries first. True: out is the very tree
// nlohmann's parser builds from text (member order, duplicate members,
// number kinds and values, strings). False, with out left unspecified, for
// every text nlohmann refuses and for a few it takes but this reader leaves
// to it (an integer past 64 bits, a float below double's range, a nesting
// past kMaxJsonDepth).
bool SimdParseJson(const std::string& text, nlohmann::ordered_json& out);

// nlohmann's parser, nesting limited to kMaxJsonDepth: it words every error
// ParseJson reports.
bool LibraryParseJson(const std::string& text, nlohmann::ordered_json& out, std::string& error);

// Equal and of the same kinds throughout: the library's == takes 1 for 1u
// and -0.0 for 0.0, which a reader that made one for the other must not pass.
inline bool SameJsonTree(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_number_float()) {
    // No text reads as NaN, so this is the same bits.
    double x = a.get<double>(), y = b.get<double>();
    return x == y && std::signbit(x) == std::signbit(y);
  }
  if (a.is_array() || a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
      if (a.is_object() && i.key() != j.key()) return false;
      if (!SameJsonTree(*i, *j)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace plat
