#pragma once
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

// The records of our own beside the four of each map: the best time of a
// finish and the ghost of that run, and how a time is shown.
namespace RunRecords {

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
