#pragma once
#include <optional>
#include <string>

// The records of our own beside the four of each map: the best time of a
// finish and the ghost of that run, and how a time is shown.
namespace RunRecords {

// Store keys: the best time in milliseconds, and the ghost's path.
std::string BestTimeKey(int level, int map);
std::string GhostKey(int level, int map);

// The stored best time, or nothing when absent or not a sane time (one log line).
std::optional<int> StoredBestMs(int level, int map);

// "mm:ss.cc"
std::string ClockText(double seconds);

}  // namespace RunRecords
