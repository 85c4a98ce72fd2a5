#pragma once
#include "platform/render/Painter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

class Sprite;

// A float that only ever holds 0..1: every write, from code, scene data,
// scripts or copies, is clamped, so every read sees a valid fraction.
class UnitFloat {
 public:
  UnitFloat(float v = 0) : v_(Clamp01(v)) {}
  UnitFloat& operator=(float v) { v_ = Clamp01(v); return *this; }
  UnitFloat& operator+=(float d) { return *this = v_ + d; }
  UnitFloat& operator-=(float d) { return *this = v_ - d; }
  operator float() const { return v_; }

 private:
  float v_;
};

template <> struct FieldTraits<UnitFloat> {
  static bool Bind(UnitFloat& f, const JsonValue& v, BindContext& c) {
    float x = 0;
    if (!FieldTraits<float>::Bind(x, v, c)) return false;
    f = x;
    return true;
  }
  static std::string Text(const UnitFloat& f) { return FloatText(f); }
  static bool FromText(UnitFloat& f, const std::string& s) {
    float x = 0;
    if (!FieldTraits<float>::FromText(x, s)) return false;
    f = x;
    return true;
  }
};

// A sprite stretched into its object's rect and tinted by `color`; a solid
// `color` rect when it has no sprite. `fillAmount` shows only part of it:
// from the left when fillHorizontal (the right part is cut), otherwise from
// the bottom up (the top part is cut).
class UIImage : public Component {
 public:
  Color color;
  UnitFloat fillAmount = 1;
  bool fillHorizontal = false;
  bool preserveAspect = false;
  bool raycastTarget = true;

  static void Reflect(ClassBuilder<UIImage>& c);

  Sprite* sprite() const { return sprite_; }
  void SetSprite(Sprite* s) { sprite_ = s; }
  void SetFillAmount(float f) { fillAmount = f; }

  // Draws into `rect` (screen pixels) with the colour multiplied by `tint`
  // (the pressed look of a button).
  void Draw(Painter& p, Rect rect, Color tint = Color{}) const;

  // What a draw into `rect` covers and reads: the screen part and the texture
  // region (of `src`, texture pixels) after aspect fitting and the fill.
  struct Placement {
    Rect dst;
    Rect src;
  };
  Placement Place(Rect rect, Rect src) const;

 private:
  Sprite* sprite_ = nullptr;
};

}  // namespace plat
