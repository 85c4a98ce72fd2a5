#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/play/GhostPath.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"
#include "platform/text/Message.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
class UIText;
}  // namespace plat

class PlayerController;

// The run clock and the ghost of the map's fastest finish. Sits on the ghost
// bunny, after the player in the scene, so each step it sees where the
// player's own step left the bunny. The clock runs on game time from the
// run's first start to the finish while the bunny runs or dies (pauses,
// and the waits for the sprint after a continue, a respawn or a skip, not);
// a finish faster than the stored best keeps its time and its path in one
// store transaction. The ghost follows that path on the same clock and
// touches nothing: it has no collider and changes nothing of the run.
class GhostRun : public plat::Behaviour {
 public:
  PlayerController* player = nullptr;
  plat::Animator* playerAnim = nullptr;
  // The ghost's own look: its animator (kept switched off; poses are set
  // from the path) and its five parts, in the player's order.
  plat::Animator* ghostAnim = nullptr;
  plat::SpriteRenderer* leftLeg = nullptr;
  plat::SpriteRenderer* rightLeg = nullptr;
  plat::SpriteRenderer* leftHand = nullptr;
  plat::SpriteRenderer* rightHand = nullptr;
  plat::SpriteRenderer* body = nullptr;
  float alpha = 0.45f;
  plat::UIText* hudClock = nullptr;
  plat::UIText* resultTime = nullptr;
  plat::SceneObject* newBestTime = nullptr;
  // The result panel's line from the online boards (the run's rank), when they are on.
  plat::UIText* boardText = nullptr;
  // The record holder's ghost from the boards, raced instead of the own one
  // or beside it (Boards::GhostChoice): its object and animator, its five
  // parts in the order above, its tint, and the name drawn above it (a
  // world-space canvas placed over the ghost each step).
  plat::SceneObject* recordGhost = nullptr;
  plat::Animator* recordAnim = nullptr;
  std::vector<plat::SpriteRenderer*> recordParts;
  plat::SceneObject* recordLabel = nullptr;
  plat::UIText* recordName = nullptr;

  static void Reflect(plat::ClassBuilder<GhostRun>& c);

  void OnStart() override;
  void OnFrame() override;

  double clockSeconds() const { return clock_; }
  bool hasGhost() const { return ghost_.has_value(); }
  bool hasRecordGhost() const { return record_.has_value(); }

 private:
  void LoadGhost();
  void ShowGhost();
  void ShowRecord();
  void Dress(const std::vector<plat::SpriteRenderer*>& parts, int skin);
  void Record();
  void OnFinish();

  int level_ = 0, map_ = 0;
  bool started_ = false, finished_ = false, wasGoing_ = false;
  double clock_ = 0;
  double nextSample_ = 0;
  bool recordFull_ = false;
  GhostPath recording_;
  std::optional<GhostPath> ghost_;
  plat::Message boardLine_;
  bool racingRecord_ = false;  // the other ghost: the record's or the picked one
  bool racingPick_ = false;
  std::optional<GhostPath> record_;
};
