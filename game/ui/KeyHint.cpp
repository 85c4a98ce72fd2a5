#include "game/ui/KeyHint.h"

#include <algorithm>

#include "game/services/Controls.h"
#include "platform/input/InputDevice.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Catalog.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

namespace {
// How many letters of the cap's size fit across it.
constexpr float kCapLetters = 2.2f;
constexpr int kMinCapSize = 18;
}  // namespace

void KeyHint::Reflect(plat::ClassBuilder<KeyHint>& c) {
  c.Field("label", &KeyHint::label)
      .Field("text", &KeyHint::text)
      .Field("touchText", &KeyHint::touchText)
      .Field("capSize", &KeyHint::capSize)
      .Field("cap", &KeyHint::cap);
}

void KeyHint::OnEnable() { Refresh(); }

void KeyHint::OnFrame() {
  if (shown_ != Controls::Version() || language_ != plat::Catalog::version() ||
      input_ != plat::InputDevice::Generation())
    Refresh();
}

void KeyHint::Refresh() {
  shown_ = Controls::Version();
  language_ = plat::Catalog::version();
  input_ = plat::InputDevice::Generation();
  plat::UIText* t = label ? label : object()->Get<plat::UIText>();
  if (!t) return;
  const plat::InputKind kind = plat::InputDevice::Last();
  if (capSize > 0) {
    // A cap names a key: there is none to name under a finger.
    const bool keys = kind != plat::InputKind::Touch;
    if (cap) cap->SetEnabled(keys);
    t->SetEnabled(keys);
  }
  const bool touch = kind == plat::InputKind::Touch && !touchText.empty();
  // Translated with its placeholders, then the keys (or buttons) filled in.
  const std::string shown = Controls::Hint(plat::Tr(touch ? touchText : text), kind == plat::InputKind::Pad);
  t->SetText(shown);
  if (capSize > 0) {
    const float letters = float(std::max<size_t>(1, shown.size()));
    t->fontSize = std::max(kMinCapSize, std::min(capSize, int(float(capSize) * kCapLetters / letters)));
  }
}

PLAT_REGISTER(KeyHint);
