#include "game/ui/YouWinImage.h"

#include "game/services/AdsHandler.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Tween.h"
#include "platform/time/Time.h"

namespace {
constexpr float kPopSeconds = 1;
}  // namespace

void YouWinImage::Reflect(plat::ClassBuilder<YouWinImage>& c) {
  c.Field("buttonsToEnable", &YouWinImage::buttonsToEnable).Op("Complete", &YouWinImage::Complete);
}

// Creation and the first showing both ask for the pop-in in the same frame;
// the tween facility drops the second, identical request, so the banner pops
// in and completes once per showing.
void YouWinImage::OnCreate() { PopIn(); }
void YouWinImage::OnEnable() { PopIn(); }

void YouWinImage::PopIn() {
  plat::Tweens::ScaleTo(object(), plat::Vec3{1, 1, 0}, kPopSeconds, plat::Ease::EaseOutBounce, object(), "Complete");
}

void YouWinImage::OnDisable() {
  // Leaving the scene: the button group may already be gone.
  if (object()->destroyed()) return;
  object()->SetLocalScale({0, 0, 0});
  if (buttonsToEnable) buttonsToEnable->SetActive(false);
}

void YouWinImage::Complete() {
  plat::Log::Write("111111111111");
  if (AdsHandler* ads = AdsHandler::GetInstance()) ads->ShowInterstitial();
  plat::Time::SetTimeScale(0);
  if (buttonsToEnable) buttonsToEnable->SetActive(true);
}

PLAT_REGISTER(YouWinImage);
