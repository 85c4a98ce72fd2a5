#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/json/Json.h"
#include "platform/scene/Assets.h"

namespace plat {

enum class AnimProperty { Position, Scale, Rotation, Sprite, Active, Color };

struct AnimKey {
  float t = 0;
  Vec3 vec;            // position, scale, rotation (local, degrees)
  Color color;         // color
  bool flag = false;   // active
  std::string sprite;  // sprite asset name; empty clears the sprite
};

// One animated property of the animated object or of a descendant ("" or "a/b").
struct AnimTrack {
  std::string path;
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;  // at least one, sorted by time

  // Linear between keys, held before the first and after the last.
  Vec3 SampleVec(float t) const;
  Color SampleColor(float t) const;
  // Stepped properties: the last key at or before t (the first before any).
  const AnimKey& StepKey(float t) const;
};

struct AnimEvent {
  float t = 0;
  std::string op;
  std::optional<int> arg;
};

// An animation: assets/animations/<name>.anim.json.
//   {"format": 1, "length": 1.0, "loop": false,
//    "tracks": [{"path": "", "property": "position", "keys": [{"t": 0, "v": [x, y, z]}]}],
//    "events": [{"t": 0.5, "op": "Hide", "arg": 3}], "flourish": true}
// A missing length is the time of the last key or event. Event times beyond
// the length are moved to the end, so they still fire once per pass.
class AnimationClip : public Asset {
 public:
  static constexpr int kFormat = 1;

  float length = 0;
  bool loop = false;
  // Decoration only (a pickup's pop, a caption's scale-in): under reduced
  // motion (plat::Motion) its position and rotation tracks are not played and
  // its scale cuts between hidden (0) and full size (1); colours, sprites and
  // switches play as ever, so it fades or cuts instead of moving.
  bool flourish = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // sorted by time

  // Null with `error` set (naming the track or event) when the document is malformed.
  static std::unique_ptr<AnimationClip> FromJson(const JsonValue& doc, std::string& error);
};

}  // namespace plat
