#include "game/ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/Tags.h"
#include "game/services/AdsHandler.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/scene/World.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

// The level data is parsed by code at creation; scene data cannot set it, but
// scripts and tests can read it like every other field.
template <> struct plat::FieldTraits<plat::JsonValue> {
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
  _dataMap = *doc;
  if (!carrotStatus) return;
  carrotStatus->SetFillAmount(0);
  int level = RunChoice::level;
  if (!backgroundMat || level < 0 || size_t(level) >= backgroundTexture.size()) return;
  backgroundMat->mainTexture = backgroundTexture[size_t(level)];
  UpdateCornerObjectsPosition();
}

void UIManager::UpdateCornerObjectsPosition() {
  plat::Camera* cam = MainCamera();
  if (!cam) return;
  const int w = cam->pixelWidth(), h = cam->pixelHeight();
  // Integer divisions on purpose: 1280 / 30 anchors at 42, not 42.67.
  const plat::Vec3 p1{float(w / 30), float(h - h / 20), kAnchorDepth};
  const plat::Vec3 p2{float(w - w / 40), float(h - h / 6), kAnchorDepth};
  plat::Log::Write(plat::ToText(cam->ScreenToWorld(p1)));
  if (!statusParent) return;
  statusParent->SetPosition(cam->ScreenToWorld(p1));
  if (!cupsParent) return;
  cupsParent->SetPosition(cam->ScreenToWorld(p2));
}

float UIManager::BarPosition(float distance) const {
  // Without a length (no level data, or start and finish at one x) the
  // markers stay at the bar's origin instead of dividing by zero.
  if (distanceReal == 0) return 0;
  // Left to right in single precision, so the positions come out the same everywhere.
  float v = distance * 100.0f;
  v = v / distanceReal;
  v = v * distanceVirtual;
  return v / 100.0f;
}

void UIManager::OnStart() {
  // The advertising banner is hidden before the level data is read.
  if (AdsHandler* ads = AdsHandler::GetInstance()) ads->ShowBannerAd(false);
  const int map = RunChoice::map;
  const size_t entries = _dataMap["Esp0"].Count();
  for (size_t e = 0; e < entries; ++e) {
    if (e != size_t(map)) continue;
    auto sx = LevelData::StartLocalX(_dataMap, map);
    if (!sx) return;
    startPos = *sx;
    auto n = LevelData::CheckPointCount(_dataMap, map);
    if (!n) return;
    numberOfCheckPoint = *n;
    auto ex = LevelData::EndLocalX(_dataMap, map);
    if (!ex) return;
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
    marker->SetLocalScale(kCheckPointMarkerScale);
    auto s = LevelData::StartRealPos(_dataMap);
    if (!s) return;
    auto cp = LevelData::CheckPointLocalPos(_dataMap, map, i);
    if (!cp) return;
    const float d = std::hypot(cp->x - s->x, cp->y - s->y);
    marker->SetLocalPosition({BarPosition(d), kCheckPointMarkerY, 0});
  }
}

void UIManager::OnFrame() {
  if (!player || !redPoint) return;
  const float d = std::fabs(player->localPosition().x - startPos);
  redPoint->SetLocalPosition({BarPosition(d), redPoint->localPosition().y, 0});
  if (!achivedCarrot || !zero) return;
  // Rebuilt only when the carrot text changes length.
  const int length = int(achivedCarrot->text.size());
  if (length == temp) return;
  temp = length;
  zero->SetText("");
  for (int i = length; i < kCarrotDigits; ++i) zero->text += "0";
}

void UIManager::OnDestroy() {
  if (_uiManager == this) _uiManager = nullptr;
}

namespace {
void ShowNumber(plat::UIText* text, int value) {
  if (text) text->SetText(std::to_string(value));
}
}  // namespace

void UIManager::SetLife(int value) { ShowNumber(life, value); }
void UIManager::SetAchive(int value) { ShowNumber(achivedCarrot, value); }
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
  return i < buttons.size() ? buttons[i] : nullptr;
}
}  // namespace

void UIManager::SetItemCheckPoint(int value) { ShowPowerUp(itemCheckPoint, PowerUpButton(powerUpButtons, 2), value); }
void UIManager::SetItemFlash(int value) { ShowPowerUp(itemFlash, PowerUpButton(powerUpButtons, 0), value); }
void UIManager::SetItemMagnet(int value) { ShowPowerUp(itemMagnet, PowerUpButton(powerUpButtons, 1), value); }

PLAT_REGISTER(UIManager);
