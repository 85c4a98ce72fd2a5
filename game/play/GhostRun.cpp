#include "game/play/GhostRun.h"

#include <cmath>

#include "game/data/RunChoice.h"
#include "game/data/RunRecords.h"
#include "game/data/RunState.h"
#include "game/data/SaveKeys.h"
#include "game/play/PlayerController.h"
#include "game/services/Boards.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/UIText.h"

using namespace RunRecords;

namespace {
constexpr int kSkins = 5;
// World units from the record ghost's origin up to its name.
constexpr float kNameHeight = 1.45f;
// A ghost picked from the board is drawn in blue (the board's row for it is
// blue too), the record's in the scene's gold.
const plat::Color kPickTint{0x8c / 255.f, 0xc0 / 255.f, 1, 0x9e / 255.f};
}  // namespace

void GhostRun::Reflect(plat::ClassBuilder<GhostRun>& c) {
  c.Field("player", &GhostRun::player)
      .Field("playerAnim", &GhostRun::playerAnim)
      .Field("ghostAnim", &GhostRun::ghostAnim)
      .Field("leftLeg", &GhostRun::leftLeg)
      .Field("rightLeg", &GhostRun::rightLeg)
      .Field("leftHand", &GhostRun::leftHand)
      .Field("rightHand", &GhostRun::rightHand)
      .Field("body", &GhostRun::body)
      .Field("alpha", &GhostRun::alpha)
      .Field("hudClock", &GhostRun::hudClock)
      .Field("resultTime", &GhostRun::resultTime)
      .Field("newBestTime", &GhostRun::newBestTime)
      .Field("boardText", &GhostRun::boardText)
      .Field("recordGhost", &GhostRun::recordGhost)
      .Field("recordAnim", &GhostRun::recordAnim)
      .Field("recordParts", &GhostRun::recordParts)
      .Field("recordLabel", &GhostRun::recordLabel)
      .Field("recordName", &GhostRun::recordName);
}

void GhostRun::OnStart() {
  level_ = RunChoice::level;
  map_ = RunChoice::map;
  if (newBestTime) newBestTime->SetActive(false);
  if (boardText) boardText->object()->SetActive(false);
  if (hudClock) hudClock->SetText(ClockText(0));
  if (ghostAnim) ghostAnim->SetEnabled(false);
  if (recordAnim) recordAnim->SetEnabled(false);
  // With the boards on the player may race the record holder, or a runner
  // picked from the map's board, instead of or beside their own best. A
  // pick is raced whatever the setting says; beside the own ghost unless
  // the setting races the other ghost alone.
  const bool online = Boards::Enabled();
  const Boards::Ghost choice = online ? Boards::GhostChoice() : Boards::Ghost::Own;
  racingPick_ = online && Boards::PickOf(level_, map_).has_value();
  racingRecord_ = racingPick_ || choice != Boards::Ghost::Own;
  if (racingPick_) Boards::FetchPicked(level_, map_);
  else if (racingRecord_) Boards::FetchRecord(level_, map_);
  if (choice != Boards::Ghost::Record) LoadGhost();
  ShowGhost();
  ShowRecord();
}

void GhostRun::Dress(const std::vector<plat::SpriteRenderer*>& parts, int skin) {
  if (!player || skin < 0 || skin >= kSkins) return;
  const size_t k = size_t(skin);
  const std::vector<plat::Sprite*>* looks[] = {&player->bunnyLeftLeg, &player->bunnyRightLeg, &player->bunnyLeftHand,
                                                &player->bunnyRightHand, &player->bunnyBody};
  for (size_t i = 0; i < parts.size() && i < 5; ++i)
    if (parts[i] && k < looks[i]->size() && (*looks[i])[k]) parts[i]->SetSprite((*looks[i])[k]);
}

void GhostRun::ShowRecord() {
  if (racingRecord_ && !record_) {
    const Boards::Record* r = racingPick_ ? Boards::PickedOf(level_, map_) : Boards::RecordOf(level_, map_);
    if (r) {
      const char* whose = racingPick_ ? "the picked ghost" : "the record";
      std::string why;
      record_ = GhostPath::Decode(r->ghost, level_, map_, why);
      if (!record_) {
        plat::Log::Write(std::string("The ghost of ") + whose + " of level " + std::to_string(level_) + " map " +
                         std::to_string(map_) + " ignored: " + why);
        racingRecord_ = false;
      } else {
        Dress(recordParts, record_->skin);
        if (racingPick_)
          for (plat::SpriteRenderer* p : recordParts)
            if (p) p->color = kPickTint;
        if (recordName) recordName->SetText(r->name);
        plat::Log::Write(std::string("Racing ") + whose + " of level " + std::to_string(level_) + " map " +
                         std::to_string(map_) + ": " + r->name + ", " + std::to_string(record_->timeMs) + " ms");
      }
    }
  }
  const bool shown = record_.has_value() && double(record_->Seconds()) >= clock_;
  for (plat::SpriteRenderer* p : recordParts)
    if (p) p->SetEnabled(shown);
  if (recordLabel && recordLabel->activeSelf() != shown) recordLabel->SetActive(shown);
  if (!shown || !recordGhost) return;
  const GhostSample s = record_->At(float(clock_));
  recordGhost->SetPosition({s.x, s.y, recordGhost->position().z});
  recordGhost->SetEuler({0, 0, s.rotation});
  if (recordAnim) recordAnim->ShowPose(s.state, s.stateTime);
  // The name stands upright over the head whatever the slope.
  if (recordLabel) recordLabel->SetPosition({s.x, s.y + kNameHeight, recordLabel->position().z});
}

void GhostRun::LoadGhost() {
  ghost_.reset();
  if (plat::Prefs::GetInt(SaveKeys::kHideGhosts) == 1) return;
  // A ghost only races a time that still stands.
  auto best = StoredBestMs(level_, map_);
  auto bytes = plat::Prefs::GetBytes(GhostKey(level_, map_));
  if (!best || !bytes) return;
  std::string why;
  ghost_ = GhostPath::Decode(*bytes, level_, map_, why);
  if (!ghost_) {
    plat::Log::Write("Ghost of level " + std::to_string(level_) + " map " + std::to_string(map_) + " ignored: " + why);
    return;
  }
  Dress({leftLeg, rightLeg, leftHand, rightHand, body}, ghost_->skin);
}

void GhostRun::ShowGhost() {
  plat::SceneObject* self = object();
  // The ghost's look lives on the children; the object itself holds this behaviour.
  for (plat::SpriteRenderer* r : {leftLeg, rightLeg, leftHand, rightHand, body}) {
    if (!r) continue;
    r->color.a = alpha;
    // Hidden once the clock passes the path's end. Before the start the clock is 0, so the ghost
    // stands at its first sample.
    r->SetEnabled(ghost_.has_value() && double(ghost_->Seconds()) >= clock_);
  }
  if (!ghost_) return;
  const GhostSample s = ghost_->At(float(clock_));
  self->SetPosition({s.x, s.y, self->position().z});
  self->SetEuler({0, 0, s.rotation});
  if (ghostAnim) ghostAnim->ShowPose(s.state, s.stateTime);
}

void GhostRun::OnFrame() {
  if (!player) return;
  const float dt = plat::Time::deltaTime();
  // The clock counts the steps that go on from a step of the run (running
  // or dying): the step that starts the run is time 0 (its move is the path's
  // first sample), and the bunny standing at the start or a check point for
  // the sprint that sets it going again adds nothing.
  const bool going = PlayerController::start || PlayerController::isDie;
  const bool counting = going && wasGoing_;
  wasGoing_ = going;
  if (!started_ && PlayerController::start) started_ = true;
  if (started_ && !finished_) {
    if (PlayerController::finish) {
      finished_ = true;
      OnFinish();
    } else {
      if (counting) clock_ += double(dt);
      Record();
    }
  }
  if (hudClock && dt > 0) hudClock->SetText(ClockText(clock_));
  ShowGhost();
  ShowRecord();
  Boards::Tick();
  if (finished_ && boardText) {
    const plat::Message line = Boards::PanelText();
    if (!(line == boardLine_)) {
      boardLine_ = line;
      boardText->Say(line);
      boardText->object()->SetActive(!line.empty());
    }
  }
}

void GhostRun::Record() {
  if (recordFull_) return;
  // On the fixed clock a sample falls on every second step; the small slack
  // keeps float sums of 1/60 from skipping one.
  if (clock_ + 1e-6 < nextSample_ && !recording_.empty()) return;
  const plat::SceneObject* bunny = player->object();
  GhostSample s;
  s.x = bunny->position().x;
  s.y = bunny->position().y;
  s.rotation = bunny->euler().z;
  if (playerAnim) {
    s.state = playerAnim->currentStateIndex();
    s.stateTime = playerAnim->stateTime();
  }
  if (!recording_.Add(s)) recordFull_ = true;
  // Derived from the sample count instead of summed, so errors do not build up: after 3 samples
  // the next is due at 0.1 s.
  nextSample_ = double(recording_.size()) * double(GhostPath::kSampleSeconds);
}

void GhostRun::OnFinish() {
  const int ms = int(std::lround(clock_ * 1000));
  if (resultTime) resultTime->SetText(ClockText(clock_));
  Boards::NoteFinish();
  Boards::Finish sent;
  sent.level = level_;
  sent.map = map_;
  sent.timeMs = ms;
  sent.carrots = RunState::carrots;
  sent.cups = RunState::cups;
  sent.assisted = RunState::assisted;
  sent.poweredUp = RunState::poweredUp;
  // An assisted run's time stands on its own: it is no record to race.
  if (RunState::assisted) {
    Boards::SubmitFinish(sent);
    return;
  }
  auto best = StoredBestMs(level_, map_);
  if (best && *best <= ms) return;
  recording_.level = level_;
  recording_.map = map_;
  const int skin = plat::Prefs::GetInt(SaveKeys::kBunny);
  recording_.skin = skin >= 0 && skin < kSkins ? skin : 0;
  recording_.timeMs = ms;
  // A run too long to keep whole keeps its time; the old ghost goes with the old time.
  std::vector<uint8_t> bytes = recordFull_ ? std::vector<uint8_t>{} : recording_.Encode();
  // Another instance may have finished faster since the look above: the store decides.
  KeepBestTime(level_, map_, ms, bytes);
  // What this run sees now: its own time (written, or kept to be) unless a faster one came first.
  if (plat::Prefs::HasKey(BestTimeKey(level_, map_)) && plat::Prefs::GetInt(BestTimeKey(level_, map_)) == ms) {
    if (newBestTime) newBestTime->SetActive(true);
    // A new best goes to the boards, with the input of this attempt.
    sent.skin = recording_.skin;
    Boards::SubmitFinish(sent);
  }
}

PLAT_REGISTER(GhostRun);
