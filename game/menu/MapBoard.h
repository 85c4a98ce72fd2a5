#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIButton;
class UIText;
}  // namespace plat
namespace Boards {
struct BoardEntry;
}

// The online board of a map, over the map selector (docs/online.md): the top
// 10, the player's rank and the entries around it, the controls of each, and
// a filter by controls. The map is the one last played, stepped with the
// arrows. A row tapped or reached by the keys is selected, and the race
// button (or Return on the row) picks its ghost to race on that map, or
// takes the pick back. While open, the arrows and a pad's d-pad move a focus
// over the buttons and rows. With the boards off its button is hidden and
// nothing here runs.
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
  // The focus can rest on these, and the frame drawn behind what it rests on.
  plat::SceneObject* closeButton = nullptr;
  plat::SceneObject* previousButton = nullptr;
  plat::SceneObject* nextButton = nullptr;
  plat::SceneObject* filterButton = nullptr;
  plat::UIButton* raceButton = nullptr;
  plat::UIText* raceLabel = nullptr;
  plat::SceneObject* focusFrame = nullptr;

  static void Reflect(plat::ClassBuilder<MapBoard>& c);
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  void OnDestroy() override;
  // The back key closes an open board first; true when it did.
  static bool BackKey();

  void OpenBoard();
  void CloseBoard();
  void StepMap(int delta);
  void NextControls();
  // A tap on a column of rows (0 the top, 1 those around the player's rank)
  // selects the row under the pointer.
  void TapRows(int column);
  // Picks the selected row's ghost to race on this map, or takes it back.
  void RaceSelected();

  // What the focus rests on: one of the head's buttons, a row (Top + k,
  // Around + k) or the race button. For tests and the frame.
  enum Item { Close = 0, Previous, Next, Filter, Race, Top = 100, Around = 200 };
  int focus() const { return focus_; }
  int selected() const { return selected_; }
  int map() const { return map_; }

 private:
  void Ask();
  void Show();
  void Steer();
  void Activate();
  void Focus(int item);
  int Rows(int column) const;
  const Boards::BoardEntry* RowAt(int item) const;
  plat::SceneObject* ObjectOf(int item) const;
  void ShowFocus();
  static MapBoard* current_;
  int map_ = 0;
  int filter_ = 0;  // index into the filters: all, keys, touch, controller
  int focus_ = Top;
  int selected_ = -1;  // a row item, or -1
};
