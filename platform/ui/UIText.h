#pragma once
#include <string>

#include "platform/render/Painter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/text/Message.h"

namespace plat {

// Text drawn inside its object's rect. `fontSize` is in reference pixels and
// scales with the canvas. An `outline` colour with alpha above 0 draws the
// text a pixel or two around itself first, which keeps light text readable
// over busy backgrounds. No font set means the default "DejaVuSans-Bold".
class UIText : public Component {
 public:
  std::string text;
  Font* font = nullptr;
  int fontSize = 36;
  Color color;
  std::string align = "center";   // left | center | right
  std::string valign = "middle";  // top | middle | bottom
  Color outline{0, 0, 0, 0};

  static void Reflect(ClassBuilder<UIText>& c);

  void SetText(std::string t) { text = std::move(t); }
  // A text made of parts (a number, a key): `text` holds it in English, and
  // it is drawn in the player's language while `text` is left as said.
  void Say(const Message& m);
  // The text as drawn: in the player's language, numbers in its form.
  std::string Shown() const;
  // A text wider or taller than its box (a long translation) is drawn that
  // much smaller, so it never spills out: the share of its size it is drawn
  // at, 0..1, for `shown` at `pixelSize` in a box of `w` x `h` pixels.
  static float FitScale(Font* font, const std::string& shown, int pixelSize, float w, float h);
  // The size it is drawn at in reference pixels: `fontSize`, or larger in
  // the roomy layout (plat::Roomy).
  int drawnSize() const;
  // What is drawn in a box of `w` x `h` screen pixels at `scale` screen
  // pixels per reference pixel: the shown text, its lines broken to fit the
  // width where the layout wraps it, and the pixel size it fits at.
  struct Fitted {
    std::string text;
    int px = 0;      // the size drawn, after the fit
    int fullPx = 0;  // the size asked for (drawnSize() at the scale)
    float share = 1;  // px / fullPx before rounding (FitScale)
  };
  Fitted FitIn(float w, float h, float scale) const;
  // The same for another text in this one's place (uncached).
  Fitted FitText(std::string shown, float w, float h, float scale) const;
  // Breaks each line of `text` at spaces so none is wider than `w` where
  // the words allow it.
  static std::string Wrap(Font* font, const std::string& text, int pixelSize, float w);
  // `scale` converts reference pixels to screen pixels.
  void Draw(Painter& p, Rect rect, float scale) const;

  TextAlign horizontalAlign() const;
  TextVAlign verticalAlign() const;
  Font* resolvedFont() const;

 private:
  Message said_;
  std::string saidEnglish_;
  // The last fit worked out (a measure per text per frame would add up).
  mutable std::string fitFrom_;
  mutable Fitted fit_;
  mutable bool fitWrap_ = false;
  mutable float fitW_ = 0, fitH_ = 0;
};

}  // namespace plat
