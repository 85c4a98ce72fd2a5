#pragma once
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

// What a run writes to the store: the carrot total, the four records of each
// map, the unlocks a finish earns, and our own records beside them (the best
// time of a finish and the ghost of that run, and how a time is shown). The
// run's handlers call these before they show anything, so a missing sound or
// HUD piece never costs the player progress.
namespace RunRecords {

// A carrot taken: the stored total grows by one at once (inside the store,
// so runs sharing it add up; it saturates). Logs "Carrot total N", which
// tells what a killed run had saved. Returns the new total.
int AddCarrot();

// What a finish earns, with the facts it is judged on.
struct Finish {
  int level = 0, map = 0;
  int score = 0;         // the drawn score
  int cups = 0;          // cups counted in the attempt
  int lives = 0;         // lives left
  int carrots = 0;       // carrots taken in the attempt
  int mapCarrots = 0;    // carrots of the map
};
struct Earned {
  int best = 0;             // the stored best score after this finish
  bool allCups = false;     // exactly four cups
  bool noLifeLost = false;  // three lives left
};
// Best score, the cup, life and carrot flags, the next map (and after the
// last map of a level, the next level) unlocked.
Earned RecordFinish(const Finish& f);

// Store keys: the best time in milliseconds, and the ghost's path.
std::string BestTimeKey(int level, int map);
std::string GhostKey(int level, int map);

// The stored best time, or nothing when absent or not a sane time (one log line).
std::optional<int> StoredBestMs(int level, int map);

// Stores ms and the ghost as the map's best unless the store already holds a
// sane time no slower, decided in the store in one statement (another
// instance may finish the same map at the same moment). True when they went in.
bool KeepBestTime(int level, int map, int ms, const std::vector<uint8_t>& ghost);

// "mm:ss.cc"
std::string ClockText(double seconds);

}  // namespace RunRecords
