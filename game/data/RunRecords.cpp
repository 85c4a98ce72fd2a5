#include "game/data/RunRecords.h"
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
constexpr int kSaneMaxMs = 60 * 60 * 1000;
}  // namespace

std::string BestTimeKey(int level, int map) { return SaveKeys::MapKey(SaveKeys::kBestTime, level, map); }

std::string GhostKey(int level, int map) { return SaveKeys::MapKey(SaveKeys::kGhost, level, map); }

std::optional<int> StoredBestMs(int level, int map) {
  const std::string key = BestTimeKey(level, map);
  if (!plat::Prefs::HasKey(key)) return std::nullopt;
  const int ms = plat::Prefs::GetInt(key);
  if (ms >= kSaneMinMs && ms <= kSaneMaxMs) return ms;
  static std::set<std::string> logged;
  if (logged.insert(key + "=" + std::to_string(ms)).second)
    plat::Log::Write("Best time " + key + " = " + std::to_string(ms) + " ms is not a time; ignored");
  return std::nullopt;
}

bool KeepBestTime(int level, int map, int ms, const std::vector<uint8_t>& ghost) {
  return plat::Prefs::SetIntLowerWithBytes(BestTimeKey(level, map), ms, GhostKey(level, map), ghost, kSaneMinMs,
                                           kSaneMaxMs);
}

std::string ClockText(double seconds) {
  // Formatted by hand: the HUD asks for it every step.
  const long cs = std::lround(std::max(0.0, seconds) * 100);
  const long secs = (cs / 100) % 60, hundredths = cs % 100;
  std::string text = std::to_string(cs / 6000);
  if (text.size() < 2) text.insert(text.begin(), '0');
  const char rest[] = {':', char('0' + secs / 10), char('0' + secs % 10), '.', char('0' + hundredths / 10),
                       char('0' + hundredths % 10)};
  return text.append(rest, sizeof rest);
}

}  // namespace RunRecords
