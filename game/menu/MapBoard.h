#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIText;
}  // namespace plat

// The online board of a map, over the map selector (docs/online.md): the top
// 10, the player's rank and the entries around it, the controls of each, and
// a filter by controls. The map is the one last played, stepped with the
// arrows. With the boards off its button is hidden and nothing here runs.
class MapBoard : public plat::Behaviour {
 public:
  plat::SceneObject* openButton = nullptr;
  plat::SceneObject* panel = nullptr;
  plat::UIText* mapLabel = nullptr;
  plat::UIText* filterLabel = nullptr;
  plat::UIText* rankLabel = nullptr;
  plat::UIText* status = nullptr;
  std::vector<plat::UIText*> topRows;
  std::vector<plat::UIText*> aroundRows;

  static void Reflect(plat::ClassBuilder<MapBoard>& c);
  void OnEnable() override;
  void OnFrame() override;
  void OnDestroy() override;
  // The back key closes an open board first; true when it did.
  static bool BackKey();

  void OpenBoard();
  void CloseBoard();
  void StepMap(int delta);
  void NextControls();

 private:
  void Ask();
  void Show();
  static MapBoard* current_;
  int map_ = 0;
  int filter_ = 0;  // index into the filters: all, keys, touch, controller
};
