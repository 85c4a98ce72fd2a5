/*
 * Turns a run into a list of quantised samples, replays it at a chosen time, and converts it to
 * and from bytes. Add() stores the rounded values, not the raw ones, so a path played from memory
 * and one read back from storage agree to within float rounding. Encode() writes a 16-byte header
 * and then the samples in order; Decode() reads the same layout and rebuilds each position from
 * the sample before it. Both directions rely on the first sample being a jump, which carries a
 * whole position.
 */
#include "game/play/GhostPath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[4] = {'M', 'D', 'G', 'H'};
constexpr uint8_t kVersion = 1;
constexpr float kUnit = 1.0f / 1024;        // position quantum
constexpr float kDegreeUnit = 0.01f;        // rotation quantum
constexpr float kStateTimeUnit = 1.0f / 400;  // pose time quantum; 255 of them cover the longest clip
constexpr int16_t kJumpMark = std::numeric_limits<int16_t>::min();
constexpr size_t kHeader = 4 + 1 + 3 + 4 + 4;
constexpr size_t kSampleBytes = 2 + 2 + 2 + 1 + 1;

// Stops at -32767 rather than -32768, because that lowest value is kJumpMark and a clamped delta
// must not be read back as a jump.
int16_t Clamp16(float v) {
  long r = std::lround(v);
  return int16_t(r < -32767 ? -32767 : r > 32767 ? 32767 : r);
}

template <typename T>
void Put(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // little-endian hosts only, like every target of the game
  for (uint8_t x : b) out.push_back(x);
}

// Advances `at` only after a full read, so `at` cannot pass the end and the unsigned subtraction
// cannot wrap.
template <typename T>
bool Take(const std::vector<uint8_t>& in, size_t& at, T& v) {
  if (in.size() - at < sizeof(T)) return false;
  std::memcpy(&v, in.data() + at, sizeof(T));
  at += sizeof(T);
  return true;
}

}  // namespace

bool GhostPath::Add(GhostSample s) {
  if (samples_.size() >= kMaxSamples) return false;
  GhostSample q = s;
  q.rotation = float(Clamp16(s.rotation / kDegreeUnit)) * kDegreeUnit;
  q.state = s.state < 0 ? 0 : s.state > 255 ? 255 : s.state;
  // A pose time of 0.1 s becomes 40 quanta; anything past 255 quanta (0.6375 s) is held there to
  // fit one byte.
  long t = std::lround(s.stateTime / kStateTimeUnit);
  q.stateTime = float(t < 0 ? 0 : t > 255 ? 255 : t) * kStateTimeUnit;
  q.jump = samples_.empty();
  if (!samples_.empty()) {
    const GhostSample& prev = samples_.back();
    const float dx = (s.x - prev.x) / kUnit, dy = (s.y - prev.y) / kUnit;
    // 32000 quanta are 31.25 units; a longer step is stored as a jump, which stays clear of the
    // 16-bit limit.
    if (s.jump || std::fabs(dx) > 32000 || std::fabs(dy) > 32000) {
      q.jump = true;
    } else {
      // Rounded against the stored previous sample: a step of 0.0333 is 34.1 quanta, kept as 34,
      // and the next delta makes up the rest.
      q.x = prev.x + float(Clamp16(dx)) * kUnit;
      q.y = prev.y + float(Clamp16(dy)) * kUnit;
    }
  }
  samples_.push_back(q);
  return true;
}

GhostSample GhostPath::At(float seconds) const {
  if (samples_.empty()) return {};
  // The slack keeps a time that sums to a sample (in float steps of 1/60) on it, not just before.
  const float f = std::max(0.0f, seconds) / kSampleSeconds + 1e-3f;
  const size_t i = size_t(f);
  // Covers the last sample, a path of one sample and times past the end, so b below exists. For
  // 0.05 s, f is about 1.501: samples 1 and 2 are blended about half and half.
  if (i + 1 >= samples_.size()) return samples_.back();
  const GhostSample& a = samples_[i];
  const GhostSample& b = samples_[i + 1];
  const float u = f - float(i);
  GhostSample r = a;
  r.stateTime = a.stateTime + u * kSampleSeconds;
  r.jump = false;
  // Before a jump the position holds at a, or the ghost would glide across the map.
  if (b.jump) return r;
  r.x = a.x + (b.x - a.x) * u;
  r.y = a.y + (b.y - a.y) * u;
  r.rotation = a.rotation + (b.rotation - a.rotation) * u;
  return r;
}

std::vector<uint8_t> GhostPath::Encode() const {
  std::vector<uint8_t> out;
  out.reserve(kHeader + samples_.size() * kSampleBytes);
  for (char c : kMagic) out.push_back(uint8_t(c));
  out.push_back(kVersion);
  out.push_back(uint8_t(level));
  out.push_back(uint8_t(map));
  out.push_back(uint8_t(skin));
  Put<int32_t>(out, timeMs);
  Put<uint32_t>(out, uint32_t(samples_.size()));
  for (const GhostSample& s : samples_) {
    // A jump takes 14 bytes instead of 8. The first sample is one, so the delta branch has a
    // predecessor to look back at.
    if (s.jump) {
      Put<int16_t>(out, kJumpMark);
      Put<float>(out, s.x);
      Put<float>(out, s.y);
    } else {
      // Add() left every delta a whole number of quanta.
      const GhostSample& prev = (&s)[-1];
      Put<int16_t>(out, Clamp16((s.x - prev.x) / kUnit));
      Put<int16_t>(out, Clamp16((s.y - prev.y) / kUnit));
    }
    Put<int16_t>(out, Clamp16(s.rotation / kDegreeUnit));
    out.push_back(uint8_t(s.state));
    out.push_back(uint8_t(std::lround(s.stateTime / kStateTimeUnit)));
  }
  return out;
}

std::optional<GhostPath> GhostPath::Decode(const std::vector<uint8_t>& in, int level, int map, std::string& why) {
  if (in.size() < kHeader || std::memcmp(in.data(), kMagic, 4) != 0) {
    why = "not a ghost path";
    return std::nullopt;
  }
  if (in[4] != kVersion) {
    why = "ghost format " + std::to_string(in[4]) + " is not " + std::to_string(kVersion);
    return std::nullopt;
  }
  GhostPath p;
  p.level = in[5];
  p.map = in[6];
  p.skin = in[7];
  if (p.level != level || p.map != map) {
    why = "ghost of level " + std::to_string(p.level) + " map " + std::to_string(p.map);
    return std::nullopt;
  }
  size_t at = 8;
  uint32_t count = 0;
  Take(in, at, p.timeMs);
  Take(in, at, count);
  // Bounds the count before reserve(), so a damaged header cannot ask for a huge allocation.
  if (count == 0 || count > kMaxSamples || p.timeMs <= 0) {
    why = "ghost with " + std::to_string(count) + " samples and time " + std::to_string(p.timeMs) + " ms";
    return std::nullopt;
  }
  p.samples_.reserve(count);
  for (uint32_t n = 0; n < count; ++n) {
    GhostSample s;
    int16_t dx = 0, dy = 0, rot = 0;
    uint8_t state = 0, t = 0;
    if (!Take(in, at, dx)) break;
    if (dx == kJumpMark) {
      if (!Take(in, at, s.x) || !Take(in, at, s.y) || !std::isfinite(s.x) || !std::isfinite(s.y)) break;
      s.jump = true;
    } else {
      // A delta in first place has nothing to add to. Each break here leaves fewer samples than
      // `count`, which the check after the loop reports.
      if (n == 0 || !Take(in, at, dy)) break;
      s.x = p.samples_.back().x + float(dx) * kUnit;
      s.y = p.samples_.back().y + float(dy) * kUnit;
    }
    if (!Take(in, at, rot) || !Take(in, at, state) || !Take(in, at, t)) break;
    s.rotation = float(rot) * kDegreeUnit;
    s.state = state;
    s.stateTime = float(t) * kStateTimeUnit;
    p.samples_.push_back(s);
  }
  if (p.samples_.size() != count || at != in.size()) {
    why = "ghost path cut short or with bytes left over";
    return std::nullopt;
  }
  return p;
}
