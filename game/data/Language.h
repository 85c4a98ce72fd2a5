#pragma once

// The language the game speaks (plat::Catalog): the player's choice in the
// settings, kept in the store as "language" (1 + its place in
// Catalog::Languages()); until the player chooses, the system's.
namespace Language {

// Speaks the stored or the system's language (once per change: a scene load
// that finds it in use reads nothing).
void Apply();
// The next language of the list, stored and spoken.
void Next();

}  // namespace Language
