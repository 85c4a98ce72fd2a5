#pragma once

// What the player chose in the main menu and where a run hands back to it.
// The menu and the run both read and write these; the menu's registered
// static fields (Menu1::selectedLevel, selectedMap, shopFrom) and the
// manager's (GameManager::loadShopFromGamePlay) are these same variables.
namespace RunChoice {

// Maps 0..kLastMap in each of kLevels levels; after the last map of the last
// level the selection's level is kLevels, which leads back to the menu.
inline constexpr int kLevels = 3;
inline constexpr int kLastMap = 9;

inline int level = 0;
inline int map = 0;
// 1: the shop's back button returns to the map selector, 0: to the title.
inline int shopFrom = 0;
// Set when the player leaves a map through the shop button.
inline bool shopFromGameplay = false;

}  // namespace RunChoice
