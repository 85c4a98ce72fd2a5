#pragma once
#include <array>
#include <string>

// Every key the game keeps in the preference store. The strings are the
// stored names of players' progress: never change one.
namespace SaveKeys {

// The carrot total, and the skin worn (0-4).
inline constexpr const char* kCarrot = "carrot";
inline constexpr const char* kBunny = "bunny";

// Power-ups owned, in the shop's order; the shop's cards, prices and range
// checks all follow this table.
inline constexpr const char* kItemRespawn = "itemRespawn";
inline constexpr const char* kItemFlash = "itemFlash";
inline constexpr const char* kItemMagnet = "itemMagnet";
inline constexpr const char* kItemCheckPoint = "itemCheckPoint";
inline constexpr std::array<const char*, 4> kPowerUps = {kItemRespawn, kItemFlash, kItemMagnet, kItemCheckPoint};

// The skins the shop sells; skin n is owned when BunnyKey(n) is 1.
inline constexpr int kBunnyCount = 5;
inline std::string BunnyKey(int n) { return kBunny + std::to_string(n); }

// Unlocks: "level<L>" and "map<L><M>" hold 1 once open.
inline constexpr const char* kLevel = "level";
inline std::string LevelKey(int level) { return kLevel + std::to_string(level); }

// Per-map records, stored as "<prefix><level><map>".
inline constexpr const char* kMap = "map";            // 1: the map is open
inline constexpr const char* kBest = "best";          // best carrot score
inline constexpr const char* kCup = "cup";            // 1: the cup was taken
inline constexpr const char* kLife = "life";          // 1: finished without dying
inline constexpr const char* kAllCarrots = "carrot";  // 1: every carrot taken (same prefix as the total)
inline constexpr const char* kBestTime = "bestTime";  // best finish, milliseconds
inline constexpr const char* kGhost = "ghost";        // bytes: the best finish's path
inline std::string MapKey(const char* prefix, int level, int map) {
  return prefix + std::to_string(level) + std::to_string(map);
}

// Settings.
inline constexpr const char* kMusic = "music";  // 0 mutes the music
inline constexpr const char* kSound = "sound";  // 0 mutes the effects
inline constexpr const char* kMusicVolume = "musicVolume";
inline constexpr const char* kSoundVolume = "soundVolume";
inline constexpr const char* kFullScreen = "fullScreen";
inline constexpr const char* kShowControls = "showControls";
inline constexpr const char* kHideGhosts = "hideGhosts";  // 1 hides ghosts

// The online boards (game/services/Boards).
inline constexpr const char* kOnline = "online";                // 1: the player turned the boards on
inline constexpr const char* kOnlineOffered = "onlineOffered";  // 1: the first finish offered them
inline constexpr const char* kOnlinePlayer = "onlinePlayer";    // the player's id on the server; bytes: the token
inline constexpr const char* kOnlineToken = "onlineToken";
inline constexpr const char* kOnlineName = "onlineName";        // bytes: the display name
inline constexpr const char* kOnlineServer = "onlineServer";    // bytes: the server's address, when set
inline constexpr const char* kOnlineQueue = "onlineQueue";      // runs waiting; bytes: a JSON array of them
inline constexpr const char* kOnlineQueueRuns = "onlineQueueRuns";
inline constexpr const char* kOnlineGhost = "onlineGhost";      // the ghost raced: 0 own, 1 the record's, 2 both
// Per map ("<prefix><level><map>"): a ghost picked from the board to race
// there instead of the record's: its run's id (0: none) and the runner's name.
inline constexpr const char* kOnlinePick = "onlinePick";
inline constexpr const char* kOnlinePickName = "onlinePickName";

// Assists (each off when absent; see game/data/Assist.h).
inline constexpr const char* kGameSpeed = "gameSpeed";            // percent: 100, 90, 80 or 70
inline constexpr const char* kPractice = "practice";              // 1: lives never run out
inline constexpr const char* kSprintToggle = "sprintToggle";      // 1: a tap starts and stops sprinting
inline constexpr const char* kOneButton = "oneButton";            // 1: the run walks, any key or tap jumps
// Comfort.
inline constexpr const char* kReducedMotion = "reducedMotion";    // 1: no shakes or pulses
inline constexpr const char* kHighContrast = "highContrast";      // 1: hazards and gap edges outlined and striped
inline constexpr const char* kLargerText = "largerText";          // 1: UI text 1.25x, the roomy layout
inline constexpr const char* kLanguage = "language";              // 1 + the place in plat::Catalog::Languages()

// Key bindings: "key<Action><slot>", e.g. "keyJump0".
inline std::string KeyBindingKey(const char* action, int slot) {
  return "key" + std::string(action) + std::to_string(slot);
}

}  // namespace SaveKeys
