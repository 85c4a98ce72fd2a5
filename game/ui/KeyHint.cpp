#include "game/ui/KeyHint.h"

#include <algorithm>

#include "game/services/Controls.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIText.h"

namespace {
// How many letters of the cap's size fit across it.
constexpr float kCapLetters = 2.2f;
constexpr int kMinCapSize = 18;
}  // namespace

void KeyHint::Reflect(plat::ClassBuilder<KeyHint>& c) {
  c.Field("label", &KeyHint::label).Field("text", &KeyHint::text).Field("capSize", &KeyHint::capSize);
}

void KeyHint::OnEnable() { Refresh(); }

void KeyHint::OnFrame() {
  if (shown_ != Controls::Version()) Refresh();
}

void KeyHint::Refresh() {
  shown_ = Controls::Version();
  plat::UIText* t = label ? label : object()->Get<plat::UIText>();
  if (!t) return;
  const std::string shown = Controls::Hint(text);
  t->SetText(shown);
  if (capSize > 0) {
    const float letters = float(std::max<size_t>(1, shown.size()));
    t->fontSize = std::max(kMinCapSize, std::min(capSize, int(float(capSize) * kCapLetters / letters)));
  }
}

PLAT_REGISTER(KeyHint);
