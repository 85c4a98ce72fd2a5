#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class AudioClip;
class UIText;
class Collider;
}  // namespace plat

// The flash power-up's own behaviour, on the `flash` object the manager shows
// while the flash is on: every frame, after the bunny has moved and before
// the next physics step, each hazard the bunny is about to touch is switched
// off with a burst and a crunch, so the bunny's own contact never comes and
// its death handling stays as it is. Hazards named with a `spare` prefix (a
// gap's floor strip) stay deadly. The flash button's `timeLeft` counts down.
class FlashBreak : public plat::Behaviour {
 public:
  plat::SceneObject* player = nullptr;
  float reach = 0.3f;  // beyond the bunny's box, world units
  std::vector<std::string> spare;
  plat::SceneObject* burst = nullptr;  // copied where a hazard breaks
  plat::AudioClip* smash = nullptr;
  plat::UIText* timeLeft = nullptr;
  float duration = 10;  // the power-up's time, for the count-down

  static void Reflect(plat::ClassBuilder<FlashBreak>& c);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  // Breaks the hazard: collider off, art gone, burst and sound. False for
  // one that is spared or already broken.
  bool Break(plat::Collider* hazard);

 private:
  bool Spared(const plat::Collider* hazard) const;
  void ShowTimeLeft();

  float since_ = 0;
  std::vector<std::pair<plat::SceneObject*, float>> bursts_;  // and the time each goes
};
