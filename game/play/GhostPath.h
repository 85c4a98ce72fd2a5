#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bunny's path through one finish, sampled on the game clock, in the
// compact form the preference store keeps for a map's fastest run.
//
// Samples are taken every kSampleSeconds of game time: position as deltas of
// 1/1024 unit from the previous decoded sample (so rounding never drifts),
// rotation in hundredths of a degree, the animation state and the time into
// it. A jump too far for a delta (a continue puts the bunny back at a check
// point) is written whole. About 8 bytes a sample: 29 KB for two minutes.
struct GhostSample {
  float x = 0, y = 0;
  float rotation = 0;   // degrees about z
  int state = 0;        // index in the bunny's animator controller
  float stateTime = 0;  // seconds into that state's clip
  bool jump = false;    // teleported here: not interpolated from the previous sample
};

class GhostPath {
 public:
  static constexpr float kSampleSeconds = 2.0f / 60;
  // Five minutes: a longer finish keeps its time but no ghost.
  static constexpr size_t kMaxSamples = 9000;

  int level = 0, map = 0, skin = 0;
  int32_t timeMs = 0;

  // Appends a sample, quantised as it will be stored; false once full.
  bool Add(GhostSample s);
  size_t size() const { return samples_.size(); }
  bool empty() const { return samples_.empty(); }
  const GhostSample& operator[](size_t i) const { return samples_[i]; }
  // Length of game time the path covers.
  float Seconds() const { return samples_.empty() ? 0 : float(samples_.size() - 1) * kSampleSeconds; }

  // Where the bunny was `seconds` after the run's start: positions and
  // rotation interpolated between samples (not across a jump), the pose of
  // the sample before, advanced by the time since it. Past the end: the end.
  GhostSample At(float seconds) const;

  std::vector<uint8_t> Encode() const;
  // Refuses anything that is not a whole path of this format for this map;
  // `why` says what is wrong.
  static std::optional<GhostPath> Decode(const std::vector<uint8_t>& bytes, int level, int map, std::string& why);

 private:
  std::vector<GhostSample> samples_;
};
