/*
 * Turns an animation document into an AnimationClip and samples its tracks at a given time.
 * FromJson reads tracks, then events, then the length and switches, and stops at the first fault,
 * so a clip is returned whole or not at all. It leaves each track with at least one key in time
 * order, and the samplers rely on both without checking. The loader registered at the end reads
 * the asset's JSON, hands it to FromJson and puts the file's path in front of a parse error.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

std::optional<AnimProperty> PropertyOf(const std::string& s) {
  if (s == "position") return AnimProperty::Position;
  if (s == "scale") return AnimProperty::Scale;
  if (s == "rotation") return AnimProperty::Rotation;
  if (s == "sprite") return AnimProperty::Sprite;
  if (s == "active") return AnimProperty::Active;
  if (s == "color") return AnimProperty::Color;
  return std::nullopt;
}

// NaN must not get through: it compares false with everything, which would break the ordering that
// the sorts and UpperKey's search depend on.
std::optional<float> FiniteNumber(const JsonValue& v) {
  auto d = v.AsNumber();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return float(*d);
}

// Reads one key's value for the track's property; false with `error` set.
bool ReadValue(AnimProperty p, const JsonValue& v, AnimKey& key, std::string& error) {
  switch (p) {
    case AnimProperty::Position:
    case AnimProperty::Scale:
    case AnimProperty::Rotation: {
      if (!v.IsArray() || v.Count() < 2 || v.Count() > 3) {
        error = "expected [x, y] or [x, y, z]";
        return false;
      }
      // With two numbers, z keeps its neutral value: [2, 3] becomes (2, 3, 1) as a scale but (2,
      // 3, 0) as a position or rotation.
      float c[3] = {0, 0, p == AnimProperty::Scale ? 1.0f : 0.0f};
      for (size_t i = 0; i < v.Count(); ++i) {
        auto n = FiniteNumber(v[i]);
        if (!n) { error = "expected numbers"; return false; }
        c[i] = *n;
      }
      key.vec = Vec3(c[0], c[1], c[2]);
      return true;
    }
    case AnimProperty::Color: {
      if (!v.IsArray() || v.Count() < 3 || v.Count() > 4) {
        error = "expected [r, g, b] or [r, g, b, a]";
        return false;
      }
      // Alpha stays 1 when only three numbers are given, so such a colour is opaque.
      float c[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < v.Count(); ++i) {
        auto n = FiniteNumber(v[i]);
        if (!n) { error = "expected numbers"; return false; }
        c[i] = *n;
      }
      key.color = Color{c[0], c[1], c[2], c[3]};
      return true;
    }
    case AnimProperty::Sprite: {
      if (v.IsNull()) return true;  // no sprite
      auto s = v.AsString();
      if (!s) { error = "expected a sprite name or null"; return false; }
      key.sprite = *s;
      return true;
    }
    case AnimProperty::Active: {
      auto b = v.AsBool();
      if (!b) { error = "expected true or false"; return false; }
      key.flag = *b;
      return true;
    }
  }
  return false;
}

// Index of the first key after t.
size_t UpperKey(const std::vector<AnimKey>& keys, float t) {
  // A binary search, so the keys must be sorted. A key exactly at t counts as passed: for times 0,
  // 1, 1, 2 and t = 1 the result is 3. When no key is later it is keys.size().
  return size_t(std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.t; }) -
                keys.begin());
}

}  // namespace

Vec3 AnimTrack::SampleVec(float t) const {
  size_t i = UpperKey(keys, t);
  if (i == 0) return keys.front().vec;
  if (i == keys.size()) return keys.back().vec;
  const AnimKey& a = keys[i - 1];
  const AnimKey& b = keys[i];
  float span = b.t - a.t;
  // With sorted keys a.t <= t < b.t holds here, so the fraction stays below 1: keys at 0 and 2
  // sampled at 0.5 give 0.25.
  return span > 0 ? Vec3::Lerp(a.vec, b.vec, (t - a.t) / span) : b.vec;
}

// Picks its two keys as SampleVec does, then blends the four channels separately, alpha included.
Color AnimTrack::SampleColor(float t) const {
  size_t i = UpperKey(keys, t);
  if (i == 0) return keys.front().color;
  if (i == keys.size()) return keys.back().color;
  const AnimKey& a = keys[i - 1];
  const AnimKey& b = keys[i];
  float span = b.t - a.t;
  float f = span > 0 ? (t - a.t) / span : 1.0f;
  return Color{a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
               a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
}

// The reference points into `keys`, so it holds only until that list changes.
const AnimKey& AnimTrack::StepKey(float t) const {
  size_t i = UpperKey(keys, t);
  return keys[i == 0 ? 0 : i - 1];
}

std::unique_ptr<AnimationClip> AnimationClip::FromJson(const JsonValue& doc, std::string& error) {
  if (!HasFormatVersion(doc, kFormat, error)) return nullptr;
  auto clip = std::make_unique<AnimationClip>();
  float lastTime = 0;

  const JsonValue tracks = doc["tracks"];
  if (tracks.valid() && !tracks.IsArray()) {
    error = "tracks: expected an array";
    return nullptr;
  }
  for (size_t i = 0; i < tracks.Count(); ++i) {
    const JsonValue tv = tracks[i];
    std::string where = "track " + std::to_string(i);
    AnimTrack track;
    if (tv["path"].valid()) {
      auto p = tv["path"].AsString();
      if (!p) { error = where + ": path: expected a text"; return nullptr; }
      track.path = *p;
    }
    auto prop = PropertyOf(tv["property"].Text());
    if (!tv["property"].IsString() || !prop) {
      error = where + ": unknown property '" + tv["property"].Text() + "'";
      return nullptr;
    }
    track.property = *prop;
    const JsonValue keys = tv["keys"];
    if (!keys.IsArray() || keys.Count() == 0) {
      error = where + ": keys: expected a non-empty array";
      return nullptr;
    }
    for (size_t k = 0; k < keys.Count(); ++k) {
      AnimKey key;
      auto t = FiniteNumber(keys[k]["t"]);
      if (!t || *t < 0) {
        error = where + ", key " + std::to_string(k) + ": t: expected a time of 0 or more";
        return nullptr;
      }
      key.t = *t;
      std::string why;
      if (!ReadValue(track.property, keys[k]["v"], key, why)) {
        error = where + ", key " + std::to_string(k) + ": v: " + why;
        return nullptr;
      }
      lastTime = std::max(lastTime, key.t);
      track.keys.push_back(std::move(key));
    }
    // Keys may be written in any order. Those sharing a time keep their written order, which makes
    // a jump: the curve runs towards the first of them and carries on from the last.
    std::stable_sort(track.keys.begin(), track.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
    clip->tracks.push_back(std::move(track));
  }

  const JsonValue events = doc["events"];
  if (events.valid() && !events.IsArray()) {
    error = "events: expected an array";
    return nullptr;
  }
  for (size_t i = 0; i < events.Count(); ++i) {
    const JsonValue ev = events[i];
    std::string where = "event " + std::to_string(i);
    AnimEvent e;
    auto t = FiniteNumber(ev["t"]);
    if (!t || *t < 0) { error = where + ": t: expected a time of 0 or more"; return nullptr; }
    e.t = *t;
    auto op = ev["op"].AsString();
    if (!op || op->empty()) { error = where + ": op: expected an operation name"; return nullptr; }
    e.op = *op;
    // A null arg counts as none, so the operation is called with an empty optional.
    if (ev["arg"].valid() && !ev["arg"].IsNull()) {
      if (!ev["arg"].IsInteger()) { error = where + ": arg: expected an integer"; return nullptr; }
      e.arg = ev["arg"].AsInt();
      if (!e.arg) { error = where + ": arg: out of range"; return nullptr; }
    }
    // Events stretch the default length too: a last key at 0.8 and an event at 1.2 give 1.2.
    lastTime = std::max(lastTime, e.t);
    clip->events.push_back(std::move(e));
  }

  if (doc["length"].valid()) {
    auto len = FiniteNumber(doc["length"]);
    if (!len || *len < 0) { error = "length: expected a time of 0 or more"; return nullptr; }
    // A given length may cut keys off. They stay in the track and still shape the curve: with
    // length 1 and keys at 0 and 2, playback ends halfway between them.
    clip->length = *len;
  } else {
    clip->length = lastTime;
  }
  if (doc["flourish"].valid()) {
    auto flourish = doc["flourish"].AsBool();
    if (!flourish) { error = "flourish: expected true or false"; return nullptr; }
    clip->flourish = *flourish;
  }
  if (doc["loop"].valid()) {
    auto loop = doc["loop"].AsBool();
    if (!loop) { error = "loop: expected true or false"; return nullptr; }
    clip->loop = *loop;
  }
  // Clamping comes before sorting, so events past the end tie and keep their written order: with
  // length 1, events written at 3 and then 2 both move to 1, and the first written fires first.
  for (auto& e : clip->events) e.t = std::min(e.t, clip->length);
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const AnimEvent& a, const AnimEvent& b) { return a.t < b.t; });
  return clip;
}

namespace {
// The constant exists for its initialiser, which registers the loader during static
// initialisation.
const bool kClipLoader = AssetLibrary::RegisterLoader<AnimationClip>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      auto f = lib.ReadJson("animations/" + name, ".anim.json", error);
      if (!f) return nullptr;
      std::string why;
      auto clip = AnimationClip::FromJson(f->document, why);
      if (!clip) error = f->path + ": " + why;
      return clip;
    });
}  // namespace

}  // namespace plat
