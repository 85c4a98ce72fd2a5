#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Sprite;
class Collider;
}  // namespace plat

// What a passed check point shows: the map's check points stand with their
// flag lowered (the post look, `posts`[level], and a copy of `flag` with
// `flags`[level] near the foot); once the bunny's pass has counted (its
// trigger switched off) the flag is hoisted to the top, and the markers of
// every check point reached so far light up on the HUD's progress bar.
class CheckPointFlags : public plat::Behaviour {
 public:
  std::vector<plat::Sprite*> posts;
  std::vector<plat::Sprite*> flags;
  plat::SceneObject* flag = nullptr;  // template of the cloth
  plat::Vec3 lowered{0.48f, 0.55f, 0};  // the cloth's centre from the post's foot
  plat::Vec3 raised{0.48f, 1.84f, 0};
  float hoistTime = 0.6f;
  plat::SceneObject* road = nullptr;    // the progress bar
  plat::SceneObject* marker = nullptr;  // the bar's marker template, whose copies mark the check points
  plat::Sprite* litMarker = nullptr;

  static void Reflect(plat::ClassBuilder<CheckPointFlags>& c);

  void OnFrame() override;

  int raisedCount() const;

 private:
  struct Post {
    plat::Collider* trigger;
    plat::SceneObject* cloth;
    bool up;
  };
  void Dress();

  bool dressed_ = false;
  std::vector<Post> posts_;
  int litMarks_ = 0;  // marks on the bar lit so far
};
