#pragma once

namespace plat {

// Marks a text a player reads that is kept in English where it is set and
// put into the player's language where it is drawn (plat::Catalog).
// tools/locale/extract.py collects every marked text into the catalogs'
// template, so a subsystem below the catalogs can still mark its words.
constexpr const char* N_(const char* english) { return english; }

}  // namespace plat
