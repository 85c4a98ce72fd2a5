/*
 * Runs the gameplay HUD: a progress bar with the player's dot and checkpoint markers, the life,
 * carrot and power-up counts, and two corner groups kept inside the safe area. OnCreate publishes
 * the instance and loads the level data; OnStart takes the map's lengths from it and places the
 * markers; OnFrame moves the dot and answers screen changes. BarPosition turns level distances
 * into bar positions for dot and markers alike, so OnStart has to set distanceReal and
 * distanceVirtual before either is placed. The setters are called from outside when a count
 * changes.
 */
#include "game/ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/Tags.h"
#include "game/services/AdsHandler.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/scene/World.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

// The level data is parsed by code at creation; scene data cannot set it, but
// scripts and tests can read it like every other field.
template <> struct plat::FieldTraits<plat::JsonValue> {
  // Binding is refused with a message, so a scene that tries to supply this field gets an error
  // instead of replacing what OnCreate loads.
  static bool Bind(JsonValue&, const JsonValue&, BindContext& c) {
    c.error = "the level data is loaded by code";
    return false;
  }
  static std::string Text(const JsonValue& f) { return f.Dump(); }
  static bool FromText(JsonValue&, const std::string&) { return false; }
};

UIManager* UIManager::_uiManager = nullptr;

namespace {

constexpr int kCarrotDigits = 3;

// The HUD is created before the camera's own creation has run, when the
// engine does not count it as the main camera yet; the tagged object is
// already there.
plat::Camera* MainCamera() {
  if (plat::Camera* cam = plat::Camera::Main()) return cam;
  plat::SceneObject* o = plat::FindWithTag(Tags::kMainCamera);
  return o ? o->Get<plat::Camera>() : nullptr;
}
constexpr float kAnchorDepth = 10;
const plat::Vec3 kCheckPointMarkerScale{0.5f, 0.3f, 0};
constexpr float kCheckPointMarkerY = -0.07f;

}  // namespace

void UIManager::Reflect(plat::ClassBuilder<UIManager>& c) {
  c.Static("_uiManager", &UIManager::_uiManager)
      .Field("player", &UIManager::player)
      .Field("redPoint", &UIManager::redPoint)
      .Field("startPoint", &UIManager::startPoint)
      .Field("endPoint", &UIManager::endPoint)
      .Field("virtualStartPoint", &UIManager::virtualStartPoint)
      .Field("virtualEndPoint", &UIManager::virtualEndPoint)
      .Field("achivedCarrot", &UIManager::achivedCarrot)
      .Field("zero", &UIManager::zero)
      .Field("itemCheckPoint", &UIManager::itemCheckPoint)
      .Field("itemFlash", &UIManager::itemFlash)
      .Field("itemMagnet", &UIManager::itemMagnet)
      .Field("itemRespawn", &UIManager::itemRespawn)
      .Field("temp", &UIManager::temp)
      .Field("life", &UIManager::life)
      .Field("_dataMap", &UIManager::_dataMap)
      .Field("virtualCheckPoint", &UIManager::virtualCheckPoint)
      .Field("roadStatus", &UIManager::roadStatus)
      .Field("carrotStatus", &UIManager::carrotStatus)
      .Field("cupImage", &UIManager::cupImage)
      .Field("cupCollect", &UIManager::cupCollect)
      .Field("finishGame", &UIManager::finishGame)
      .Field("winGame", &UIManager::winGame)
      .Field("loseGame", &UIManager::loseGame)
      .Field("other", &UIManager::other)
      .Field("score", &UIManager::score)
      .Field("achivement", &UIManager::achivement)
      .Field("totalRespawn", &UIManager::totalRespawn)
      .Field("winGameButtons", &UIManager::winGameButtons)
      .Field("looseGameButtons", &UIManager::looseGameButtons)
      .Field("gameScore", &UIManager::gameScore)
      .Field("bestScore", &UIManager::bestScore)
      .Field("levelOrCheckPoint", &UIManager::levelOrCheckPoint)
      .Field("levelorCheckPointBtn", &UIManager::levelorCheckPointBtn)
      .Field("fullCup", &UIManager::fullCup)
      .Field("noSlam", &UIManager::noSlam)
      .Field("hightScore", &UIManager::hightScore)
      .Field("fullCupSpr", &UIManager::fullCupSpr)
      .Field("noSlamSpr", &UIManager::noSlamSpr)
      .Field("hightScoreSpr", &UIManager::hightScoreSpr)
      .Field("backgroundMat", &UIManager::backgroundMat)
      .Field("backgroundTexture", &UIManager::backgroundTexture)
      .Field("numberOfCheckPoint", &UIManager::numberOfCheckPoint)
      .Field("distanceReal", &UIManager::distanceReal)
      .Field("distanceVirtual", &UIManager::distanceVirtual)
      .Field("obj", &UIManager::obj)
      .Field("startPos", &UIManager::startPos)
      .Field("powerUpButtons", &UIManager::powerUpButtons)
      .Field("statusParent", &UIManager::statusParent)
      .Field("cupsParent", &UIManager::cupsParent)
      .Op("SetLife", &UIManager::SetLife)
      .Op("SetAchive", &UIManager::SetAchive)
      .Op("SetItemCheckPoint", &UIManager::SetItemCheckPoint)
      .Op("SetItemFlash", &UIManager::SetItemFlash)
      .Op("SetItemMagnet", &UIManager::SetItemMagnet)
      .Op("UpdateCornerObjectsPosition", &UIManager::UpdateCornerObjectsPosition);
}

void UIManager::OnCreate() {
  _uiManager = this;
  auto doc = LevelData::Load("DataMap");
  if (!doc) return;
  // Kept as a member because OnStart reads the map's positions from it later. If loading fails it
  // stays as it was, and the steps below are skipped.
  _dataMap = *doc;
  if (!carrotStatus) return;
  carrotStatus->SetFillAmount(0);
  int level = RunChoice::level;
  // The sign is tested before the cast: a negative level turned into size_t would become a huge
  // index.
  if (!backgroundMat || level < 0 || size_t(level) >= backgroundTexture.size()) return;
  backgroundMat->mainTexture = backgroundTexture[size_t(level)];
  UpdateCornerObjectsPosition();
}

namespace {
// Puts `o`'s pivot on the screen point (pixels from the top left), by the
// local position its rect's anchors and its parent's frame call for.
void PivotTo(plat::SceneObject* o, plat::Vec2 point) {
  if (!o || !o->parent()) return;
  const plat::Vec2 screen = plat::ui::CurrentScreen();
  auto pf = plat::ui::FrameOf(o->parent(), screen);
  // The frame's scale is divided by below, so a parent squashed to zero on either axis leaves the
  // object where it is.
  if (!pf || pf->toScreen.scale.x == 0 || pf->toScreen.scale.y == 0) return;
  const plat::ui::Affine& m = pf->toScreen;
  // Undoes the parent's mapping, screen = local * scale + offset. At scale 2 and offset 100, the
  // screen's 160 is the parent's 30.
  const plat::Vec2 q{(point.x - m.offset.x) / m.scale.x, (point.y - m.offset.y) / m.scale.y};
  // Used when the object has no UIRect: anchors over the whole parent and a central pivot, which
  // makes the parent's middle the reference point.
  plat::Vec2 a0{0, 0}, a1{1, 1}, pivot{0.5f, 0.5f};
  if (auto* r = o->Get<plat::UIRect>()) a0 = r->anchorMin, a1 = r->anchorMax, pivot = r->pivot;
  const plat::ui::Box& b = pf->rect;
  const plat::Vec2 lo{b.min.x + a0.x * b.size.x, b.min.y + a0.y * b.size.y};
  const plat::Vec2 hi{b.min.x + a1.x * b.size.x, b.min.y + a1.y * b.size.y};
  // Where the pivot rests at local position zero: the pivot's share of the way between the two
  // anchors. For a parent from -100 to 100 with anchors 0 and 1 and pivot 0.5, that is 0. The
  // local position is then the distance from here to the wanted point.
  const plat::Vec2 at{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
  o->SetLocalPosition({q.x - at.x, q.y - at.y, o->localPosition().z});
}
}  // namespace

// The two corner groups hang from fixed shares of the part of the screen no
// notch hides, again whenever the screen changes shape.
void UIManager::UpdateCornerObjectsPosition() {
  plat::Camera* cam = MainCamera();
  if (!cam) return;
  // Noted only once a camera is found; without one the old value stays, so OnFrame tries again
  // while it differs from the current count.
  screenSeen_ = plat::Screen::changes();
  const plat::ScreenInsets in = plat::Screen::safeInsets();
  const int w = int(float(cam->pixelWidth()) - in.left - in.right), h = int(float(cam->pixelHeight()) - in.top - in.bottom);
  // Integer divisions on purpose: 1280 / 30 anchors at 42, not 42.67.
  const plat::Vec2 p1{in.left + float(w / 30), in.top + float(h / 20)};
  // On 1280 by 720 without insets this is (1248, 120). A left inset of 50 makes w 1230, and x
  // becomes 50 + 1230 - 30 = 1250.
  const plat::Vec2 p2{in.left + float(w - w / 40), in.top + float(h / 6)};
  // Only the log uses this world position, written once per instance; the groups are placed from
  // the screen points. The height is turned over because p1 counts down from the top.
  if (!logged_) plat::Log::Write(plat::ToText(cam->ScreenToWorld({p1.x, float(cam->pixelHeight()) - p1.y, kAnchorDepth})));
  logged_ = true;
  PivotTo(statusParent, p1);
  PivotTo(cupsParent, p2);
}

float UIManager::BarPosition(float distance) const {
  // Without a length (no level data, or start and finish at one x) the
  // markers stay at the bar's origin instead of dividing by zero.
  if (distanceReal == 0) return 0;
  // Left to right in single precision, so the positions come out the same everywhere.
  float v = distance * 100.0f;
  // The distance's share of the level, scaled to the bar's length. For 50 of 200 on a bar of 4:
  // 5000 / 200 = 25, times 4 is 100, and the last step gives 1, a quarter of the bar.
  v = v / distanceReal;
  v = v * distanceVirtual;
  return v / 100.0f;
}

void UIManager::OnStart() {
  // The advertising banner is hidden before the level data is read.
  if (AdsHandler* ads = AdsHandler::GetInstance()) ads->ShowBannerAd(false);
  const int map = RunChoice::map;
  const size_t entries = LevelData::EntryCount(_dataMap).value_or(0);
  for (size_t e = 0; e < entries; ++e) {
    // Only the chosen map's entry is read. A map number without an entry matches none, and the
    // lengths and checkpoint count keep the values they had.
    if (e != size_t(map)) continue;
    auto sx = LevelData::StartLocalX(_dataMap, map);
    if (!sx) return;
    startPos = *sx;
    auto n = LevelData::CheckPointCount(_dataMap, map);
    if (!n) return;
    numberOfCheckPoint = *n;
    auto ex = LevelData::EndLocalX(_dataMap, map);
    if (!ex) return;
    // Taken without sign, so a level that runs towards smaller x has the same length as one that
    // runs the other way.
    distanceReal = std::fabs(*ex - *sx);
    if (!virtualStartPoint || !virtualEndPoint) return;
    distanceVirtual = std::fabs(virtualEndPoint->localPosition().x - virtualStartPoint->localPosition().x);
  }
  if (numberOfCheckPoint < 1) return;
  if (!virtualCheckPoint || !roadStatus) return;
  for (int i = 0; i < numberOfCheckPoint; ++i) {
    plat::SceneObject* marker = plat::Instantiate(*virtualCheckPoint);
    if (!marker) return;
    marker->SetPosition({0, 0, 0});
    marker->SetEuler({0, 0, 0});
    obj = marker;
    marker->SetParent(roadStatus, true);
    // Scale and local position are set after the parent, since both are relative to it.
    marker->SetLocalScale(kCheckPointMarkerScale);
    auto s = LevelData::StartRealPos(_dataMap);
    if (!s) return;
    auto cp = LevelData::CheckPointLocalPos(_dataMap, map, i);
    if (!cp) return;
    // The straight line from the start in x and y: a checkpoint 30 across and 40 up counts as 50.
    // The player's dot in OnFrame goes by x alone.
    const float d = std::hypot(cp->x - s->x, cp->y - s->y);
    marker->SetLocalPosition({BarPosition(d), kCheckPointMarkerY, 0});
  }
}

void UIManager::OnFrame() {
  // Stands before the checks below, so the corner groups follow the screen even in a scene without
  // a player or dot.
  if (plat::Screen::changes() != screenSeen_) UpdateCornerObjectsPosition();
  if (!player || !redPoint) return;
  const float d = std::fabs(player->localPosition().x - startPos);
  redPoint->SetLocalPosition({BarPosition(d), redPoint->localPosition().y, 0});
  if (!achivedCarrot || !zero) return;
  // Rebuilt only when the carrot text changes length.
  const int length = int(achivedCarrot->text.size());
  if (length == temp) return;
  temp = length;
  zero->SetText("");
  // Pads the carrot count to three places in a separate text: "7" gets "00", "45" gets "0", and
  // three digits or more get none.
  for (int i = length; i < kCarrotDigits; ++i) zero->text += "0";
}

void UIManager::OnDestroy() {
  // Cleared only by the instance it points to: another HUD may have taken the place in its
  // OnCreate before this one is destroyed.
  if (_uiManager == this) _uiManager = nullptr;
}

namespace {
void ShowNumber(plat::UIText* text, int value) {
  if (text) text->SetText(std::to_string(value));
}
}  // namespace

void UIManager::SetLife(int value) { ShowNumber(life, value); }
// OnFrame measures this text to decide how many leading zeros to show, so the padding follows by
// itself.
void UIManager::SetAchive(int value) { ShowNumber(achivedCarrot, value); }
// Keeps a count short enough for its label. With a limit of 99, for example, 120 would read "99+"
// and 99 stay "99"; a negative count reads "0".
std::string UIManager::CountText(int value) {
  if (value > kMaxShownCount) return std::to_string(kMaxShownCount) + "+";
  return std::to_string(std::max(0, value));
}

namespace {
constexpr plat::Color kEmptyTint{0.55f, 0.55f, 0.55f, 0.8f};

// A power-up's count, and its button greyed while there is none to use.
void ShowPowerUp(plat::UIText* text, plat::UIImage* button, int value) {
  if (text) text->SetText(UIManager::CountText(value));
  if (button) button->color = value > 0 ? plat::Color{} : kEmptyTint;
}

plat::UIImage* PowerUpButton(const std::vector<plat::UIImage*>& buttons, size_t i) {
  // A scene with fewer buttons gives null here, and ShowPowerUp then updates only the number.
  return i < buttons.size() ? buttons[i] : nullptr;
}
}  // namespace

// The indexes fix the order the scene must list powerUpButtons in: flash, magnet, checkpoint.
// Another order would grey the wrong button.
void UIManager::SetItemCheckPoint(int value) { ShowPowerUp(itemCheckPoint, PowerUpButton(powerUpButtons, 2), value); }
void UIManager::SetItemFlash(int value) { ShowPowerUp(itemFlash, PowerUpButton(powerUpButtons, 0), value); }
void UIManager::SetItemMagnet(int value) { ShowPowerUp(itemMagnet, PowerUpButton(powerUpButtons, 1), value); }

PLAT_REGISTER(UIManager);
