#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/Assets.h"

namespace plat {

class AnimationClip;

// A state machine of animations: assets/animations/<name>.controller.json.
//   {"format": 1, "parameters": ["isRun"], "default": "idle",
//    "states": [{"name": "idle", "clip": "bunny_idle", "speed": 1}],
//    "transitions": [{"from": "idle" | "*", "to": "run", "when": {"isRun": true}, "exitTime": null | 0..1}]}
// Parameters are booleans that start false. A state whose clip cannot be
// loaded stays in the machine without one (the library logged why): it
// animates nothing and counts as finished.
class AnimatorController : public Asset {
 public:
  static constexpr int kFormat = 1;

  struct State {
    std::string name;
    AnimationClip* clip = nullptr;
    float speed = 1;
  };
  struct Condition {
    int parameter = 0;
    bool value = true;
  };
  struct Transition {
    int from = -1;  // -1: from any other state
    int to = 0;
    std::vector<Condition> when;
    std::optional<float> exitTime;  // normalized time of the source state
  };

  std::vector<std::string> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;  // any-state ones first, then file order
  int defaultState = 0;

  int StateIndex(const std::string& name) const;      // -1 when unknown
  int ParameterIndex(const std::string& name) const;  // -1 when unknown

  // Loads the named clips through `lib`. Null with `error` set when malformed.
  static std::unique_ptr<AnimatorController> FromJson(const JsonValue& doc, AssetLibrary& lib, std::string& error);
};

}  // namespace plat
