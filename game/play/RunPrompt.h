#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
}  // namespace plat

// On the sprint button: while the bunny stands waiting for the player (from
// 0.6 s into the start countdown, after every continue and respawn, after a
// check-point skip) a "hold to run" prompt and the keyboard hint pulse, until
// the run starts: a sprint held during the count sets off as it ends. Hidden
// under panels, during a resume count, and otherwise while time stands still
// or the `countdown` objects show.
class RunPrompt : public plat::Behaviour {
 public:
  plat::SceneObject* prompt = nullptr;
  plat::SceneObject* keyHint = nullptr;
  std::vector<plat::SceneObject*> countdown;

  static void Reflect(plat::ClassBuilder<RunPrompt>& c);

  void OnFrame() override;
  bool Waiting() const;
};
