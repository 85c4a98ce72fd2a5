#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

class SceneObject;
class World;

// EaseOut: quick at first, slowing to a stop at the end, never past it.
enum class Ease { Linear, EaseOutBounce, EaseOut };
float ApplyEase(Ease e, float t);

// Moves, scales or rotates objects over seconds of scaled game time, then
// calls a named operation on a named object. One tween of each kind per
// object: an identical request while one runs is dropped, a different one
// replaces it (the replaced one never completes).
class Tweens {
 public:
  enum class Kind { Move, Scale, Rotate };

  struct Request {
    Kind kind = Kind::Move;
    SceneObject* target = nullptr;
    Vec3 to;  // world position, local scale, or world Euler angles
    float seconds = 1;
    Ease ease = Ease::Linear;
    SceneObject* completeTarget = nullptr;  // null: no completion call
    std::string completeOp;
  };

  static Tweens& Get();

  // Returns false when the request was dropped as identical to a running one.
  bool Start(const Request& r);
  static bool MoveTo(SceneObject* target, Vec3 worldPosition, float seconds, Ease ease,
                     SceneObject* completeTarget = nullptr, const std::string& completeOp = {});
  static bool ScaleTo(SceneObject* target, Vec3 scale, float seconds, Ease ease,
                      SceneObject* completeTarget = nullptr, const std::string& completeOp = {});
  static bool RotateTo(SceneObject* target, Vec3 euler, float seconds, Ease ease,
                       SceneObject* completeTarget = nullptr, const std::string& completeOp = {});

  bool IsRunning(SceneObject* target, Kind kind) const;
  size_t count() const;  // running tweens
  void Forget(SceneObject* o);  // the object is being destroyed
  void Clear();
  void Update(float scaledDelta);

 private:
  struct Running {
    Request req;
    Vec3 from;
    float elapsed = 0;
    bool dead = false;
  };
  std::vector<Running> running_;
};

}  // namespace plat
