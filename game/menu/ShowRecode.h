#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Fills in the four records of every map of the chosen level each time the
// map selector is shown.
namespace plat {
class UIText;
}  // namespace plat

class ShowRecode : public plat::Behaviour {
 public:
  // Each map's best time, beside the four records.
  std::vector<plat::UIText*> bestTime;

  static void Reflect(plat::ClassBuilder<ShowRecode>& c);
  void OnEnable() override;
};
