#pragma once
#include <vector>

#include "platform/core/EngineSystem.h"

namespace plat {

class Animator;

// Advances every active, enabled animator once a frame, after the frame
// calls, routines and tweens, so a state played or a boolean set during the
// frame shows in the same frame's pose.
class AnimationSystem : public EngineSystem {
 public:
  void LateUpdate(Engine& app, float scaledDelta) override;

 private:
  std::vector<Animator*> list_;
};

}  // namespace plat
