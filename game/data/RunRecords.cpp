/*
 * Writes what a finish earns into the store and reads best times back. RecordFinish updates the
 * map's score and marks and opens what comes next; KeepBestTime stores a time together with its
 * ghost, and StoredBestMs reads the time. Both time functions share the same limits and build
 * their keys through BestTimeKey. ClockText only formats.
 */
#include "game/data/RunRecords.h"
#include "game/data/RunChoice.h"
#include "game/data/RunState.h"
#include "game/data/SaveKeys.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace RunRecords {
namespace {
// A finish faster than a second or slower than an hour is no time of this game.
constexpr int kSaneMinMs = 1000;
// Both limits are themselves valid times.
constexpr int kSaneMaxMs = 60 * 60 * 1000;
}  // namespace

int AddCarrot() {
  const int total = plat::Prefs::AddInt(SaveKeys::kCarrot, 1);
  plat::Log::Write("Carrot total " + std::to_string(total));
  return total;
}

// The cup, life and carrot marks are only ever set to 1 here, so a poorer finish later does not
// take them away.
Earned RecordFinish(const Finish& f) {
  using SaveKeys::MapKey;
  Earned e;
  e.best = plat::Prefs::SetIntMax(MapKey(SaveKeys::kBest, f.level, f.map), f.score);
  e.allCups = f.cups == RunState::kAllCups;
  if (e.allCups) plat::Prefs::SetInt(MapKey(SaveKeys::kCup, f.level, f.map), 1);
  e.noLifeLost = f.lives == RunState::kLives;
  if (e.noLifeLost) plat::Prefs::SetInt(MapKey(SaveKeys::kLife, f.level, f.map), 1);
  if (f.carrots == f.mapCarrots) plat::Prefs::SetInt(MapKey(SaveKeys::kAllCarrots, f.level, f.map), 1);
  // For the last map the key ends in 10, which nothing reads.
  plat::Prefs::SetInt(MapKey(SaveKeys::kMap, f.level, f.map + 1), 1);
  // The last map opens the next level, but only if it is marked open itself: map 9 of level 0
  // opens level 1 and its map 0.
  if (f.map == RunChoice::kLastMap && plat::Prefs::GetInt(MapKey(SaveKeys::kMap, f.level, f.map)) == 1) {
    plat::Prefs::SetInt(SaveKeys::LevelKey(f.level + 1), 1);
    plat::Prefs::SetInt(MapKey(SaveKeys::kMap, f.level + 1, 0), 1);
  }
  return e;
}

std::string BestTimeKey(int level, int map) { return SaveKeys::MapKey(SaveKeys::kBestTime, level, map); }

std::string GhostKey(int level, int map) { return SaveKeys::MapKey(SaveKeys::kGhost, level, map); }

std::optional<int> StoredBestMs(int level, int map) {
  const std::string key = BestTimeKey(level, map);
  if (!plat::Prefs::HasKey(key)) return std::nullopt;
  const int ms = plat::Prefs::GetInt(key);
  if (ms >= kSaneMinMs && ms <= kSaneMaxMs) return ms;
  static std::set<std::string> logged;
  // Logged once per key and value while the program runs; a different bad value under the same key
  // is logged again.
  if (logged.insert(key + "=" + std::to_string(ms)).second)
    plat::Log::Write("Best time " + key + " = " + std::to_string(ms) + " ms is not a time; ignored");
  return std::nullopt;
}

bool KeepBestTime(int level, int map, int ms, const std::vector<uint8_t>& ghost) {
  // Passing the limits of StoredBestMs keeps the two agreed on which stored times count.
  return plat::Prefs::SetIntLowerWithBytes(BestTimeKey(level, map), ms, GhostKey(level, map), ghost, kSaneMinMs,
                                           kSaneMaxMs);
}

std::string ClockText(double seconds) {
  // Formatted by hand: the HUD asks for it every step.
  const long cs = std::lround(std::max(0.0, seconds) * 100);
  // Split after rounding to hundredths, so 59.996 s becomes 6000 and shows as 01:00.00, never with
  // 60 seconds.
  const long secs = (cs / 100) % 60, hundredths = cs % 100;
  std::string text = std::to_string(cs / 6000);
  // Pads minutes to two digits; a hundred or more keep all of theirs.
  if (text.size() < 2) text.insert(text.begin(), '0');
  // Written with a point; drawn with the language's decimal mark (00:20,78 in German).
  const char rest[] = {':', char('0' + secs / 10), char('0' + secs % 10), '.', char('0' + hundredths / 10),
                       char('0' + hundredths % 10)};
  // rest has no terminating zero, so its length must be given.
  return text.append(rest, sizeof rest);
}

}  // namespace RunRecords
